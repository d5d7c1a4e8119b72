/*
 * Parses a kplay reply that is fed chunk by chunk. A splitter reads the text header, whose status
 * is kept and passed to the delegate, then cuts the rest into frames for a decoder made on the
 * first feed. Decoded pictures and audio go straight to the delegate on the decoding thread.
 * Errors are reported through the delegate, and resetCurrentFrame() discards a half-read frame.
 */
#include "media/stream/KLNVREncodedKPlayStreamParser.h"

#include "media/decoder/DecoderWrapper.h"
#include "media/frame/KLMediaFrameSplitter.h"

KLNVREncodedKPlayStreamParser::KLNVREncodedKPlayStreamParser(KLNVRImageStreamParserDelegate *delegate)
    : KLNVRImageStreamParser(delegate)
    , m_splitter(std::make_unique<KLMediaFrameSplitter>(
          [this](const char *frame, std::size_t size) {
              // A frame is pushed only once the decoder exists; feed() makes it before the
              // splitter sees any byte.
              if (pIPPDecoder)
                  pIPPDecoder->PushFrame(frame, size);
          },
          kMaxFrameTotal))
{
    // Audio stays off: the parser's readers want pictures only.
    m_splitter->expectTextHeader([this](std::int64_t status) {
        // Kept so that a later text in place of a frame can be reported with this status.
        m_nStatus = status;
        if (auto *receiver = this->delegate())
            receiver->imageStreamParser(*this, status);
    });
}

KLNVREncodedKPlayStreamParser::~KLNVREncodedKPlayStreamParser()
{
    // The decoding thread is stopped before the delegate is cleared, so a picture still being
    // decoded can reach the delegate.
    stopDecoder();
    clearDelegate();
}

void KLNVREncodedKPlayStreamParser::feed(const char *data, std::size_t size)
{
    if (!pIPPDecoder) {
        DecoderWrapperDelegate *grapper = this;
        pIPPDecoder = std::make_unique<DecoderWrapper>(grapper);
    }
    // An empty chunk only makes the decoder.
    if (size == 0)
        return;
    switch (m_splitter->feed(data, size)) {
    case KLMediaFrameSplitter::FeedResult::Ok:
        break;
    case KLMediaFrameSplitter::FeedResult::BadTotal:
        // Reported to the delegate and nothing more; the parser keeps taking data.
        if (auto *receiver = delegate())
            receiver->imageStreamParserDidEncounterError(*this);
        break;
    case KLMediaFrameSplitter::FeedResult::TextInsteadOfFrame:
        // A text with status 0 in place of a frame reports nothing.
        if (m_nStatus != 0) {
            if (auto *receiver = delegate())
                receiver->imageStreamParserDidEncounterError(*this, m_nStatus);
        }
        break;
    }
}

void KLNVREncodedKPlayStreamParser::stopDecoder()
{
    if (pIPPDecoder) {
        pIPPDecoder->stopThread();
        pIPPDecoder.reset();
    }
}

void KLNVREncodedKPlayStreamParser::resetCurrentFrame()
{
    // Drops whatever part of a frame the splitter holds, so the next bytes start a new frame.
    m_splitter->dropPendingFrame();
}

void KLNVREncodedKPlayStreamParser::decodedFrameImage(const QImage &picture, const ImageInfo &info)
{
    if (auto *receiver = delegate())
        receiver->imageStreamParser(*this, picture, info.name, info.timeStamp, info);
}

void KLNVREncodedKPlayStreamParser::decodedFrameAudio(const QByteArray &audio, const AudioInfo &info)
{
    if (auto *receiver = delegate())
        receiver->imageStreamParser(*this, audio, info);
}
