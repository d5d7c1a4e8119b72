/*
 * Shared steps of the export encoders: allocating a codec context with its working frame and
 * packet, and draining every ready packet into a sink.
 */
#include "media/export/ExportEncoderSupport.h"

namespace wp::media::libav {

bool allocateEncoder(const AVCodec *codec, CodecContextPtr &context, FramePtr &frame, PacketPtr &packet)
{
    context.reset(avcodec_alloc_context3(codec));
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    return context && frame && packet;
}

bool receivePackets(AVCodecContext *context, AVPacket *packet, const ExportPacketSink &sink)
{
    for (;;) {
        const int result = avcodec_receive_packet(context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // Unreferenced even when the sink refuses it, so the next receive starts from an empty
        // packet.
        const bool taken = sink(packet);
        av_packet_unref(packet);
        if (!taken)
            return false;
    }
}

} // namespace wp::media::libav
