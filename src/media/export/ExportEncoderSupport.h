#pragma once

#include "media/export/ExportPacketSink.h"
#include "media/export/LibavHandles.h"

// What the export's audio and video encoders do alike.
namespace wp::media::libav {

// The encoder's context for `codec`, with the frame and the packet it works
// in; false when any of them cannot be made.
bool allocateEncoder(const AVCodec *codec, CodecContextPtr &context, FramePtr &frame, PacketPtr &packet);

// Hands every packet the encoder has ready to the sink, one at a time in
// `packet`; true once the encoder wants more input or has ended, false on an
// encoder error or a packet the sink refused.
bool receivePackets(AVCodecContext *context, AVPacket *packet, const ExportPacketSink &sink);

} // namespace wp::media::libav
