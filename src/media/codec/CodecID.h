#pragma once

#include <cstdint>

struct VideoFrameHeader;

// The codec of a media frame, derived from its four-character tag.
using CodecID = std::int32_t;

namespace wp::media {

inline constexpr CodecID kCodecNone = -1;
inline constexpr CodecID kCodecH264 = 0x40000;
inline constexpr CodecID kCodecMpeg4 = 0x20000;
inline constexpr CodecID kCodecJpeg = 0x10000;
inline constexpr CodecID kCodecMxPEG = 0x100000;
inline constexpr CodecID kCodecG711Ulaw = 0x2000;
inline constexpr CodecID kCodecG711Alaw = 0x1000;
inline constexpr CodecID kCodecG726 = 0x8000;
inline constexpr CodecID kCodecPCM = 0x800;
inline constexpr CodecID kCodecCameraAAC = 8; // AAC inside a camera audio container
inline constexpr CodecID kCodecAAC = 64;      // AAC with ADTS headers

// The decoder front end's reading of a tag: "PCM", "pcm", "AAC" and "aac"
// match on three characters, everything else on four.
CodecID frontEndCodecID(const VideoFrameHeader &header);
// "KV6K" / "kV6K": a container the front end rewrites into a video frame.
bool isVideoContainerTag(const VideoFrameHeader &header);
bool isVideoCodec(CodecID id);
bool isAudioCodec(CodecID id);

// The video codec holder's table (the front end's video tags).
CodecID videoHolderCodecID(const VideoFrameHeader &header);
// The audio codec holder's table: upper-case G.711 / G.726 tags only, and PCM
// only as "PCM" or "pcm" followed by a zero byte.
CodecID audioHolderCodecID(const VideoFrameHeader &header);

} // namespace wp::media
