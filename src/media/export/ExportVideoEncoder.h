#pragma once

#include "media/export/ExportPacketSink.h"
#include "media/export/LibavHandles.h"

#include <QImage>

#include <cstdint>
#include <memory>

// The H.264 track of an exported movie: libx264 at a fixed picture size.
// Every picture is scaled to that size; time stamps are milliseconds. A
// decoded 4:2:0 picture of the movie's size goes to libx264 as it is.
class ExportVideoEncoder {
public:
    // Width and height must be even (4:2:0 chroma). Null when libx264 cannot
    // be opened with them.
    static std::unique_ptr<ExportVideoEncoder> open(int width, int height, bool globalHeader);

    ExportVideoEncoder(const ExportVideoEncoder &) = delete;
    ExportVideoEncoder &operator=(const ExportVideoEncoder &) = delete;

    const AVCodecContext *context() const { return m_context.get(); }
    // Time stamps must rise strictly; the caller sees to that.
    bool encode(const AVFrame &picture, std::int64_t milliseconds, const ExportPacketSink &sink);
    bool encode(const QImage &picture, std::int64_t milliseconds, const ExportPacketSink &sink);
    // Drains the pictures libx264 still holds.
    bool flush(const ExportPacketSink &sink);

private:
    ExportVideoEncoder() = default;
    // Scales and converts into the encoder's own frame.
    bool fillFrame(const AVFrame &picture);
    bool send(AVFrame *frame, std::int64_t milliseconds, const ExportPacketSink &sink);
    bool drain(const ExportPacketSink &sink);

    wp::media::libav::CodecContextPtr m_context;
    wp::media::libav::FramePtr m_frame;
    wp::media::libav::PacketPtr m_packet;
    wp::media::libav::SwsPtr m_scaler;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = -1; // an AVPixelFormat
};
