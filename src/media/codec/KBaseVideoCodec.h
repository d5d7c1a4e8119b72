#pragma once

#include "media/codec/CodecID.h"

struct MediaFrameData;

// Results of decode() besides 0 (a picture was written) and -1 (failure: the
// front end discards the codec).
namespace wp::media {
inline constexpr int kDecodeNeedMoreData = -996;
inline constexpr int kDecodeMxPEGWarmUp = -2;
inline constexpr int kDecodeJpegSizeMismatch = -999;
} // namespace wp::media

class KBaseVideoCodec {
public:
    virtual ~KBaseVideoCodec() = default;
    KBaseVideoCodec() = default;
    KBaseVideoCodec(const KBaseVideoCodec &) = delete;
    KBaseVideoCodec &operator=(const KBaseVideoCodec &) = delete;

    // Back to the state after init(), keeping the configuration.
    virtual void reset() = 0;
    virtual int init(int width, int height, int outputFormat) = 0;
    virtual int decode(MediaFrameData *data) = 0;
    virtual int encode(MediaFrameData *) { return -1; }
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual CodecID getCurrentFormat() const = 0;
};
