/*
 * Parses a test's fault description, giving each absent key its default, and refuses settings that
 * the stream writer could not carry out.
 */
#include "playback/PlaybackStreamFault.h"

#include <stdexcept>

PlaybackStreamFault PlaybackStreamFault::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("a playback stream fault is an object");
    PlaybackStreamFault fault;
    // json.value throws a nlohmann exception when a key holds the wrong type, such as "chunk":
    // "x"; it is rethrown as invalid_argument so callers catch one type.
    try {
        fault.headerStatus = json.value("status", 0);
        fault.headerChunk = json.value("header_chunk", std::size_t(0));
        fault.chunk = json.value("chunk", std::size_t(0));
        fault.endAfterFrames = json.value("end_after", -1LL);
        fault.cutFrame = json.value("cut_frame", false);
        fault.badLengthAfterFrames = json.value("bad_length_after", -1LL);
        fault.stallAfterFrames = json.value("stall_after", -1LL);
        fault.times = json.value("times", 1);
    } catch (const nlohmann::json::exception &e) {
        throw std::invalid_argument(e.what());
    }
    if (fault.cutFrame && fault.endAfterFrames < 0)
        throw std::invalid_argument("cut_frame needs end_after");
    // Only 1 and up, or -1 for every reply, pass; 0 and -2 are refused.
    if (fault.times == 0 || fault.times < -1)
        throw std::invalid_argument("times must be positive or -1");
    return fault;
}
