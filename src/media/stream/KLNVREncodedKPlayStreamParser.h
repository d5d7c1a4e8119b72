#pragma once

#include "media/decoder/DecoderWrapperDelegate.h"
#include "media/stream/KLNVRImageStreamParser.h"

#include <cstdint>
#include <memory>

class DecoderWrapper;
class KLMediaFrameSplitter;

// Reads a kplay media reply handed over chunk by chunk: the two-line text
// header (its second line is the server's status), then media frames, whose
// video is decoded and reported to the delegate. Audio frames are dropped.
class KLNVREncodedKPlayStreamParser : public KLNVRImageStreamParser, private DecoderWrapperDelegate {
public:
    // No kplay frame on the wire is longer than this, header included.
    static constexpr std::uint64_t kMaxFrameTotal = 786'432;

    explicit KLNVREncodedKPlayStreamParser(KLNVRImageStreamParserDelegate *delegate);
    ~KLNVREncodedKPlayStreamParser() override;

    void feed(const char *data, std::size_t size) override;
    // Ends the decoding thread; no picture is reported after it returns.
    void stopDecoder();
    // Forgets the frame being assembled.
    void resetCurrentFrame();

    // The status on the header's second line; 0 until read.
    std::int64_t nStatus() const { return m_nStatus; }

private:
    void decodedFrameImage(const QImage &picture, const ImageInfo &info) override;
    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override;

    std::unique_ptr<KLMediaFrameSplitter> m_splitter;
    std::unique_ptr<DecoderWrapper> pIPPDecoder; // made with the first chunk
    std::int64_t m_nStatus = 0;
};
