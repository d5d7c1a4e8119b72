#pragma once

#include "media/decoder/DecodedVideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// One libavcodec video decoder and its RGB converter, the engine under the
// video codec classes. Frame threading stays off: every frame it delays would
// be a frame of latency on a live tile.
class LibavVideoDecoder {
public:
    // libavcodec's codec id, kept as an int so that no FFmpeg header leaks out.
    // Each packet is taken as a whole picture.
    explicit LibavVideoDecoder(int avCodecId);
    ~LibavVideoDecoder();
    LibavVideoDecoder(const LibavVideoDecoder &) = delete;
    LibavVideoDecoder &operator=(const LibavVideoDecoder &) = delete;

    bool isOpen() const { return m_context != nullptr; }
    void flush();
    // 0 when a picture came out, -996 when the decoder wants more data, else
    // a negative libavcodec error code. The input is copied by libavcodec.
    int decode(const std::uint8_t *data, std::size_t size);
    int pictureWidth() const;
    int pictureHeight() const;
    // A reference to the last picture as decoded; null before the first.
    DecodedVideoFrame lastPicture() const;

    enum class RgbLayout { Rgb24, Rgb32 };
    static int bytesPerPixel(RgbLayout layout) { return layout == RgbLayout::Rgb32 ? 4 : 3; }
    // Converts and scales the last picture in one pass into packed rows of
    // width * bytesPerPixel bytes; false when it does not fit the capacity or
    // fails. Rgb32 words are 0xffRRGGBB in the machine's byte order.
    bool convertToRGB(std::uint8_t *out, std::size_t capacity, int width, int height, RgbLayout layout);

private:
    struct ContextDeleter { void operator()(AVCodecContext *c) const; };
    struct FrameDeleter { void operator()(AVFrame *f) const; };
    struct PacketDeleter { void operator()(AVPacket *p) const; };
    struct SwsDeleter { void operator()(SwsContext *s) const; };

    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame; // the last picture
    std::unique_ptr<AVFrame, FrameDeleter> m_received;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    std::unique_ptr<SwsContext, SwsDeleter> m_sws;
    bool m_hasPicture = false;
};
