#pragma once

#include "media/codec/KBaseVideoCodec.h"
#include "media/codec/LibavVideoDecoder.h"

#include <memory>

// What the four video codecs share: one libavcodec decoder made at init(),
// the init size, and decoding one frame into the caller's RGB buffer (RGB24
// or RGB32, as the record asks) or handing over the decoded picture itself.
class LibavVideoCodec : public KBaseVideoCodec {
public:
    void reset() override;
    int init(int width, int height, int outputFormat) override;
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    CodecID getCurrentFormat() const override { return m_codecId; }

protected:
    LibavVideoCodec(int avCodecId, CodecID codecId);

    // The picture size asked for: the output header's, else the init size.
    void outputSize(const MediaFrameData &data, int &width, int &height) const;
    // Bytes the output buffer needs for the picture asked for.
    std::size_t outputBytes(const MediaFrameData &data) const;
    // Decodes dwFrameSize input bytes: 0, -996, or a negative libavcodec code.
    int decodeInput(MediaFrameData &data);
    // Writes the decoded picture at the output size in the format asked for;
    // false when the output buffer cannot take it.
    bool writePicture(MediaFrameData &data);
    LibavVideoDecoder *decoder() const { return m_decoder.get(); }

private:
    int m_avCodecId;
    CodecID m_codecId;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<LibavVideoDecoder> m_decoder;
};
