// media_deframe: splits a recorded playback reply (the body of kplay.cgi's
// "get_notime", two text lines and then media frames) into its video
// elementary stream and its audio payloads, so that a reference encoder can be
// fed exactly the pictures and sound the client receives.
//
//   media_deframe --in REPLY --video OUT.h264 --audio OUT.audio
//
// Prints one line "key=value ..." with the frame counts and the audio format.
#include "media/frame/MediaFrameHeader.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> options(int argc, char **argv)
{
    std::map<std::string, std::string> out;
    for (int i = 1; i + 1 < argc; i += 2)
        out[argv[i]] = argv[i + 1];
    return out;
}

// The offset just past the second line end, or npos.
std::size_t bodyStart(const std::string &reply)
{
    const std::size_t first = reply.find('\n');
    if (first == std::string::npos)
        return std::string::npos;
    const std::size_t second = reply.find('\n', first + 1);
    return second == std::string::npos ? std::string::npos : second + 1;
}

} // namespace

int main(int argc, char **argv)
{
    auto args = options(argc, argv);
    if (args["--in"].empty() || args["--video"].empty() || args["--audio"].empty()) {
        std::fprintf(stderr, "usage: media_deframe --in REPLY --video OUT.h264 --audio OUT.audio\n");
        return 2;
    }
    std::ifstream in(args["--in"], std::ios::binary);
    const std::string reply{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = bodyStart(reply);
    if (at == std::string::npos || reply.compare(0, at, "get_notime\n0\n") != 0) {
        std::fprintf(stderr, "media_deframe: not a successful get_notime reply\n");
        return 1;
    }
    std::ofstream video(args["--video"], std::ios::binary);
    std::ofstream audio(args["--audio"], std::ios::binary);
    long videoFrames = 0, audioFrames = 0;
    AudioFrameHeader audioFormat;
    while (at < reply.size()) {
        VideoFrameHeader header;
        if (!header.read(reply.data() + at, reply.size() - at) || !header.hasValidTotal()
            || header.totalLength() > reply.size() - at || header.dwReserved > header.dwFrameSize) {
            std::fprintf(stderr, "media_deframe: bad frame at byte %zu\n", at);
            return 1;
        }
        const char *payload = reply.data() + at + wp::media::kVideoFrameHeaderSize + header.dwReserved;
        const std::size_t size = header.dwFrameSize - header.dwReserved;
        if (header.isAudio()) {
            if (audioFrames++ == 0)
                audioFormat.read(reply.data() + at, reply.size() - at);
            audio.write(payload, std::streamsize(size));
        } else {
            video.write(payload, std::streamsize(size));
            ++videoFrames;
        }
        at += std::size_t(header.totalLength());
    }
    std::printf("video_frames=%ld audio_frames=%ld audio_tag=%.4s sample_rate=%u channels=%u\n", videoFrames,
                audioFrames, audioFrames ? audioFormat.szFCC : "none", audioFormat.dwSampleRate,
                unsigned(audioFormat.wChannel));
    return 0;
}
