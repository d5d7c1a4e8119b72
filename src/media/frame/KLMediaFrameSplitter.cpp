/*
 * Splits a stream that arrives in chunks into frames, using the length each frame's header gives.
 * feed() first skips the optional two-line text header, then loops over the chunk. Each pass
 * either completes a frame held in m_pending from earlier chunks, hands on a frame that lies whole
 * in the chunk straight from the chunk, or copies the start of a longer frame into m_pending.
 * While m_expectedLength is 0, the pending bytes are still a header. A bad total sets m_broken,
 * and feed() then drops every byte until reset() or dropPendingFrame().
 */
#include "media/frame/KLMediaFrameSplitter.h"

#include "service/operation/KLReplyText.h"

#include <algorithm>
#include <utility>

using wp::media::kVideoFrameHeaderSize;

namespace {
// A status is a short number; a longer second line is cut, which keeps a
// server that never ends the line from growing it. What is kept leaves out
// the blanks before the number and its leading zeros, so the cut never
// changes the value.
constexpr qsizetype kMaxStatusLine = 32;
} // namespace

KLMediaFrameSplitter::KLMediaFrameSplitter(FrameHandler onFrame, std::uint64_t maxFrameTotal)
    : m_onFrame(std::move(onFrame))
    , m_maxFrameTotal(maxFrameTotal)
{
}

void KLMediaFrameSplitter::expectTextHeader(HeaderStatusHandler onStatus)
{
    m_onHeaderStatus = std::move(onStatus);
    reset();
}

void KLMediaFrameSplitter::dropPendingFrame()
{
    m_pending.clear();
    m_expectedLength = 0;
    m_broken = false;
}

void KLMediaFrameSplitter::reset()
{
    dropPendingFrame();
    m_headerLineCount = 0;
    m_statusLine.clear();
    m_headerStatus = 0;
}

std::size_t KLMediaFrameSplitter::readTextHeader(const char *data, std::size_t size)
{
    std::size_t pos = 0;
    // Counts line ends up to two and keeps only the second line's bytes; whatever follows the
    // second line end is left in the chunk for framing.
    while (pos < size && m_headerLineCount < 2) {
        const char c = data[pos++];
        if (c == '\n')
            ++m_headerLineCount;
        else if (m_headerLineCount == 1)
            keepStatusCharacter(c);
    }
    if (m_headerLineCount == 2) {
        // The status is read only once both lines are complete, and then passed to the handler; a
        // second line of "  -0005" is kept as "-5" and read as -5.
        m_headerStatus = KLReplyText::integerValue(QString::fromLatin1(m_statusLine));
        m_statusLine.clear();
        m_onHeaderStatus(m_headerStatus);
    }
    return pos;
}

void KLMediaFrameSplitter::deliver(const char *frame, std::size_t size, const VideoFrameHeader &header)
{
    if (header.isAudio() && !isAudioEnabled())
        return;
    m_onFrame(frame, size);
}

void KLMediaFrameSplitter::keepStatusCharacter(char c)
{
    if (m_statusLine.isEmpty() && QChar::fromLatin1(c).isSpace())
        return;
    const bool hasSign = !m_statusLine.isEmpty() && (m_statusLine[0] == '-' || m_statusLine[0] == '+');
    // A lone leading zero, after an optional sign, is overwritten by the next digit, so "007" is
    // kept as "7"; this keeps the 32-byte cut from spending its room on zeros.
    if (c >= '0' && c <= '9' && m_statusLine.size() == (hasSign ? 2 : 1) && m_statusLine.back() == '0') {
        m_statusLine.back() = c;
        return;
    }
    if (m_statusLine.size() < kMaxStatusLine)
        m_statusLine.append(c);
}

KLMediaFrameSplitter::FeedResult KLMediaFrameSplitter::feed(const char *data, std::size_t size)
{
    // Once broken, every chunk is ignored and Ok is returned; the caller learned of the break from
    // the one BadTotal.
    if (m_broken)
        return FeedResult::Ok;
    std::size_t pos = 0;
    if (m_onHeaderStatus && m_headerLineCount < 2)
        pos = readTextHeader(data, size);
    while (pos < size) {
        // Finish a frame (or a header) begun in an earlier chunk.
        if (!m_pending.isEmpty()) {
            // While the header is incomplete, only enough bytes are taken to reach 56, so the
            // frame's length is known before anything more is copied.
            if (m_expectedLength == 0) {
                const std::size_t take = std::min(kVideoFrameHeaderSize - std::size_t(m_pending.size()), size - pos);
                m_pending.append(data + pos, qsizetype(take));
                pos += take;
                if (std::size_t(m_pending.size()) < kVideoFrameHeaderSize)
                    break;
                m_pendingHeader.read(m_pending.constData(), std::size_t(m_pending.size()));
                if (!m_pendingHeader.hasValidTotal(m_maxFrameTotal)) {
                    m_pending.clear();
                    m_broken = true;
                    return FeedResult::BadTotal;
                }
                m_expectedLength = m_pendingHeader.totalLength();
                // Reserving the whole frame keeps the later appends from reallocating while the
                // rest of it arrives.
                m_pending.reserve(qsizetype(m_expectedLength));
            }
            const std::size_t lack = std::size_t(m_expectedLength) - std::size_t(m_pending.size());
            const std::size_t take = std::min(lack, size - pos);
            m_pending.append(data + pos, qsizetype(take));
            pos += take;
            // When take equals lack, the frame ended inside this chunk; otherwise the chunk is
            // used up and the loop ends with the frame still pending.
            if (take == lack) {
                deliver(m_pending.constData(), std::size_t(m_pending.size()), m_pendingHeader);
                m_pending.resize(0); // keeps the capacity for the next frame
                m_expectedLength = 0;
            }
            continue;
        }
        // A frame starts here; when it lies whole in this chunk it is handed
        // on straight from the chunk, without a copy.
        if (m_onHeaderStatus && data[pos] == '\n')
            return FeedResult::TextInsteadOfFrame;
        const std::size_t left = size - pos;
        // With fewer than 56 bytes left, the partial header waits in m_pending with
        // m_expectedLength still 0.
        if (left < kVideoFrameHeaderSize) {
            m_pending.append(data + pos, qsizetype(left));
            break;
        }
        VideoFrameHeader header;
        header.read(data + pos, left);
        if (!header.hasValidTotal(m_maxFrameTotal)) {
            m_broken = true;
            return FeedResult::BadTotal;
        }
        const std::uint64_t total = header.totalLength();
        // A 100-byte video frame (56 + 44) at the start of a 300-byte chunk is delivered in place,
        // and pos moves to 100.
        if (total <= left) {
            deliver(data + pos, std::size_t(total), header);
            pos += std::size_t(total);
            continue;
        }
        // The frame runs past this chunk, so the rest of the chunk starts m_pending, and later
        // chunks complete it.
        m_pendingHeader = header;
        m_expectedLength = total;
        m_pending.reserve(qsizetype(total));
        m_pending.append(data + pos, qsizetype(left));
        pos = size;
    }
    return FeedResult::Ok;
}
