// The frame splitter over any bytes, in any chunking: every frame it hands on
// is whole and within the limits, audio only when enabled, and the chunking
// never changes which frames come out.
#include "media/frame/KLMediaFrameSplitter.h"
#include "media/frame/MediaFrameHeader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
    std::vector<std::string> frames;
    bool badTotal = false;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

Run split(const char *body, std::size_t size, std::size_t chunk, bool audio, bool textHeader)
{
    Run run;
    KLMediaFrameSplitter splitter([&](const char *frame, std::size_t length) {
        VideoFrameHeader header;
        check(header.read(frame, length));
        check(header.totalLength() == length);
        check(header.hasValidTotal());
        check(audio || !header.isAudio());
        run.frames.emplace_back(frame, length);
    });
    splitter.setAudioEnabled(audio);
    if (textHeader)
        splitter.expectTextHeader([](std::int64_t) {});
    for (std::size_t at = 0; at < size; at += chunk) {
        const std::size_t n = chunk < size - at ? chunk : size - at;
        if (splitter.feed(body + at, n) == KLMediaFrameSplitter::FeedResult::BadTotal)
            run.badTotal = true;
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t chunk = 1 + (std::size_t(data[0]) | (std::size_t(data[1]) << 8)) % 4096;
    const bool audio = data[2] & 1;
    const bool textHeader = data[2] & 2;
    const char *body = reinterpret_cast<const char *>(data + 3);
    const std::size_t length = size - 3;

    const Run whole = split(body, length, length ? length : 1, audio, textHeader);
    const Run chunked = split(body, length, chunk, audio, textHeader);
    // Text in place of a frame drops the rest of its chunk, so only the plain
    // stream is chunking-independent.
    if (!textHeader) {
        check(whole.frames == chunked.frames);
        check(whole.badTotal == chunked.badTotal);
    }
    return 0;
}
