#pragma once

#include <functional>

struct AVPacket;

// Where an export encoder hands each packet it produced (time stamps in the
// encoder's time base). The packet is only lent for the call; false stops the
// encoder's output loop as a failure.
using ExportPacketSink = std::function<bool(AVPacket *packet)>;
