/*
 * The interface each audio codec implements: init() with channels, rate and bit depth, then
 * decode() per frame. Getters report that configuration, and encode() returns -1 unless
 * overridden.
 */
#pragma once

#include "media/codec/CodecID.h"

struct MediaFrameData;

class KBaseAudioCodec {
public:
    virtual ~KBaseAudioCodec() = default;
    KBaseAudioCodec() = default;
    KBaseAudioCodec(const KBaseAudioCodec &) = delete;
    KBaseAudioCodec &operator=(const KBaseAudioCodec &) = delete;

    virtual void reset() = 0;
    virtual int init(int channels, int sampleRate, int bitsPerSample) = 0;
    // 0 when audio was written (its byte count in the output header), else -1.
    virtual int decode(MediaFrameData *data) = 0;
    virtual int encode(MediaFrameData *) { return -1; }
    virtual int getChannel() const = 0;
    virtual int getSampleRate() const = 0;
    virtual int getBitPerSample() const = 0;
    virtual CodecID getCurrentFormat() const = 0;
};
