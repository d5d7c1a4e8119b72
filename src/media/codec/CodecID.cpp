/*
 * Maps a frame header's four-character tag to a CodecID by scanning small tag tables with memcmp,
 * where the first match wins. There are three readings. videoHolderCodecID() uses the video table
 * only. frontEndCodecID() tries that table, then a wider audio table with lower-case variants,
 * then three-character PCM and AAC prefixes. audioHolderCodecID() uses a narrower audio table and
 * accepts PCM only when a zero byte follows. isVideoCodec() and isAudioCodec() sort the resulting
 * ids.
 */
#include "media/codec/CodecID.h"

#include "media/frame/MediaFrameHeader.h"

#include <cstring>
#include <iterator>

namespace wp::media {

namespace {

struct TagEntry {
    const char *tag;
    CodecID id;
};

constexpr TagEntry kVideoTags[] = {
    {"K264", kCodecH264}, {"k264", kCodecH264}, {"w264", kCodecH264},
    {"KMP4", kCodecMpeg4}, {"kMP4", kCodecMpeg4}, {"wMP4", kCodecMpeg4},
    {"KIVG", kCodecJpeg}, {"kIVG", kCodecJpeg}, {"wIVG", kCodecJpeg},
    {"KXPG", kCodecMxPEG}, {"kXPG", kCodecMxPEG},
};

CodecID lookup(const VideoFrameHeader &header, const TagEntry *begin, const TagEntry *end)
{
    for (const TagEntry *e = begin; e != end; ++e) {
        // Exactly four bytes are compared, so szFCC needs no terminator, and case matters: "K264"
        // and "k264" each need their own entry.
        if (std::memcmp(header.szFCC, e->tag, 4) == 0)
            return e->id;
    }
    return kCodecNone;
}

bool startsWith3(const VideoFrameHeader &header, const char *prefix)
{
    return std::memcmp(header.szFCC, prefix, 3) == 0;
}

} // namespace

CodecID videoHolderCodecID(const VideoFrameHeader &header)
{
    return lookup(header, std::begin(kVideoTags), std::end(kVideoTags));
}

CodecID frontEndCodecID(const VideoFrameHeader &header)
{
    static constexpr TagEntry kAudioTags[] = {
        {"G711", kCodecG711Ulaw}, {"g711", kCodecG711Ulaw},
        {"A711", kCodecG711Alaw}, {"a711", kCodecG711Alaw},
        {"G726", kCodecG726}, {"g726", kCodecG726},
        {"FAAC", kCodecCameraAAC}, {"0AAC", kCodecAAC}, {"KAAC", kCodecAAC},
    };
    if (const CodecID video = videoHolderCodecID(header); video != kCodecNone)
        return video;
    if (const CodecID audio = lookup(header, std::begin(kAudioTags), std::end(kAudioTags)); audio != kCodecNone)
        return audio;
    // Tested after both tables, so "PCMx" with any fourth byte is PCM here, while
    // audioHolderCodecID() returns kCodecNone for it.
    if (startsWith3(header, "PCM") || startsWith3(header, "pcm"))
        return kCodecPCM;
    // Any tag starting "AAC" or "aac" that no table entry matched falls to camera AAC.
    if (startsWith3(header, "AAC") || startsWith3(header, "aac"))
        return kCodecCameraAAC;
    return kCodecNone;
}

CodecID audioHolderCodecID(const VideoFrameHeader &header)
{
    static constexpr TagEntry kAudioTags[] = {
        {"G711", kCodecG711Ulaw}, {"A711", kCodecG711Alaw}, {"G726", kCodecG726},
        {"KAAC", kCodecAAC}, {"0AAC", kCodecAAC}, {"FAAC", kCodecCameraAAC},
    };
    if (const CodecID id = lookup(header, std::begin(kAudioTags), std::end(kAudioTags)); id != kCodecNone)
        return id;
    if ((startsWith3(header, "PCM") || startsWith3(header, "pcm")) && header.szFCC[3] == '\0')
        return kCodecPCM;
    if (startsWith3(header, "AAC") || startsWith3(header, "aac"))
        return kCodecCameraAAC;
    return kCodecNone;
}

bool isVideoContainerTag(const VideoFrameHeader &header)
{
    return header.tagIs("KV6K") || header.tagIs("kV6K");
}

bool isVideoCodec(CodecID id)
{
    return id == kCodecH264 || id == kCodecMpeg4 || id == kCodecJpeg || id == kCodecMxPEG;
}

bool isAudioCodec(CodecID id)
{
    return id == kCodecG711Ulaw || id == kCodecG711Alaw || id == kCodecG726 || id == kCodecPCM
        || id == kCodecCameraAAC || id == kCodecAAC;
}

} // namespace wp::media
