/*
 * Runs a background decoding thread for one stream of camera frames. PushFrame() checks each
 * frame, rewrites video containers into plain video frames, pads a copy with zeros and queues it
 * under m_queueLock, starting the thread on first use. decodeLoop() pops frames one by one and
 * passes video to decodeVideoFrame() and audio to decodeAudioFrame(), which report results to the
 * delegate. The queue holds at most kMaxQueuedFrames. By default new frames are dropped when it is
 * full; keepEveryFrame() instead pauses the producer and calls it back once half the room is free.
 * DecodeVideoFrame() decodes a single frame synchronously with its own codec and lock.
 */
#include "media/decoder/DecoderWrapper.h"

#include "media/frame/MediaFrameHeader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cstring>
#include <utility>

using wp::media::kAudioFrameHeaderSize;
using wp::media::kVideoFrameHeaderSize;

namespace {

// Zero bytes added after every copied frame, because the codecs may read a little past the media
// data.
constexpr std::size_t kQueuedPadding = 128;
// Starting size of the audio output buffer; decodeAudioFrame() grows it when a codec asks for more
// room.
constexpr std::size_t kAudioOutputCapacity = 65536;
// The container header ahead of its extra words: a big-endian length at offset 0, the media tag at
// 4 and the extra-word count in byte 19.
constexpr std::size_t kContainerHeaderSize = 20;

std::uint32_t be32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    // Reads four bytes as a big-endian unsigned value; for example 00 00 01 00 gives 256.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

double nowMilliseconds()
{
    using namespace std::chrono;
    // A steady clock, so frame-rate timing is unaffected when the wall clock is changed.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The platform's JPEG decoder, scaling while it decodes when a size is given.
QImage decodeJpeg(const char *data, std::size_t size, QSize outputSize)
{
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "JPEG");
    // The reader may shrink while it decodes; the size check below rescales if it returned some
    // other size anyway.
    if (outputSize.isValid())
        reader.setScaledSize(outputSize);
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    if (outputSize.isValid() && picture.size() != outputSize)
        return picture.scaled(outputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    return picture.convertToFormat(QImage::Format_RGB32);
}

// Codecs the platform plays directly when the native decoder is on, so their audio is handed on
// undecoded.
bool isPlayableAsIs(CodecID id)
{
    return id == wp::media::kCodecAAC || id == wp::media::kCodecPCM || id == wp::media::kCodecG711Alaw
        || id == wp::media::kCodecG711Ulaw;
}

} // namespace

DecoderWrapper::DecoderWrapper(DecoderWrapperDelegate *grapper)
    : delegateGrapper(grapper)
    , m_AudioOutputBuffer(kAudioOutputCapacity)
{
}

DecoderWrapper::~DecoderWrapper()
{
    {
        // The queue is emptied before the thread is stopped, so pending frames are never decoded.
        std::lock_guard lock(m_queueLock);
        m_bSkipUntilKeyFrame = true;
        m_queueFrame.clear();
    }
    stopThread();
}

bool DecoderWrapper::isVideoFrame(const VideoFrameHeader &header)
{
    // A KV6K container counts as video before it is rewritten, even though no codec table knows
    // its tag.
    return wp::media::videoHolderCodecID(header) != wp::media::kCodecNone
        || wp::media::isVideoContainerTag(header);
}

bool DecoderWrapper::isAudioFrame(const VideoFrameHeader &header)
{
    return wp::media::isAudioCodec(wp::media::frontEndCodecID(header));
}

bool DecoderWrapper::isSupportedFormat(const VideoFrameHeader &header)
{
    return isVideoFrame(header) || isAudioFrame(header);
}

CodecID DecoderWrapper::getInputDataType(const VideoFrameHeader &header)
{
    return wp::media::frontEndCodecID(header);
}

bool DecoderWrapper::rewriteVideoContainer(QByteArray &frame, std::size_t size)
{
    VideoFrameHeader header;
    header.read(frame.constData(), size);
    // The container sits after the frame header and its dwReserved bytes; 64-bit sums keep a huge
    // dwReserved from wrapping around.
    const std::uint64_t inner = kVideoFrameHeaderSize + std::uint64_t(header.dwReserved);
    if (inner + kContainerHeaderSize > size)
        return false;
    const char *p = frame.constData() + inner;
    const std::uint64_t innerLength = be32(p);
    const std::uint64_t words = static_cast<unsigned char>(p[19]);
    // innerLength counts 16 header bytes after the length field, then the extra words, then the
    // media. For example, innerLength 1036 with 5 words gives mediaLength 1036 - 20 - 16 = 1000,
    // and dwReserved grows by 20 + 20 = 40 so it points just past the words.
    if (innerLength < 4 * words + 16)
        return false;
    const std::uint64_t reserved = header.dwReserved + 4 * words + kContainerHeaderSize;
    const std::uint64_t mediaLength = innerLength - 4 * words - 16;
    if (mediaLength == 0 || kVideoFrameHeaderSize + reserved + mediaLength > size)
        return false;
    // Any media tag other than "jpeg" or "mp4v" is taken as H.264.
    const char *tag = std::memcmp(p + 4, "jpeg", 4) == 0 ? "kIVG"
        : std::memcmp(p + 4, "mp4v", 4) == 0             ? "kMP4"
                                                         : "k264";
    std::memcpy(header.szFCC, tag, 4);
    header.dwReserved = std::uint32_t(reserved);
    header.dwFrameSize = std::uint32_t(mediaLength);
    // Only the header is rewritten in place; the media bytes stay where they are, and the new
    // dwReserved points at them.
    header.write(frame.data());
    return true;
}

void DecoderWrapper::PushFrame(const char *frame, std::size_t size)
{
    VideoFrameHeader header;
    if (!frame || !header.read(frame, size) || !isSupportedFormat(header))
        return;
    // The copy is made before any rewrite, so the caller's frame is never changed.
    QByteArray copy(qsizetype(size + kQueuedPadding), Qt::Uninitialized);
    std::memcpy(copy.data(), frame, size);
    std::memset(copy.data() + size, 0, kQueuedPadding);
    if (wp::media::isVideoContainerTag(header)) {
        if (!rewriteVideoContainer(copy, size))
            return;
        // The header is read again because the rewrite changed its tag, dwReserved and
        // dwFrameSize.
        header.read(copy.constData(), size);
    }
    const bool video = isVideoFrame(header);
    // Media data must lie within the frame, wherever the header points.
    if (video) {
        // Video media follows the frame header and dwReserved bytes. Audio media follows the audio
        // header and is dwFrameSize - dwReserved bytes long, so a dwReserved above dwFrameSize is
        // refused before that subtraction could wrap.
        if (kVideoFrameHeaderSize + std::uint64_t(header.dwReserved) + header.dwFrameSize > size)
            return;
    } else if (size < kAudioFrameHeaderSize || header.dwReserved > header.dwFrameSize
               || kAudioFrameHeaderSize + std::uint64_t(header.dwFrameSize - header.dwReserved) > size) {
        return;
    }

    {
        std::lock_guard lock(m_queueLock);
        // Once stopThread() has set the abort flag, nothing more is queued.
        if (m_bAbort)
            return;
        if (video) {
            const VideoFormat format{wp::media::videoHolderCodecID(header), header.dwWidth, header.dwHeight};
            // A change of codec or size throws away everything queued in the old format and waits
            // for a key frame of the new one.
            if (header.dwFrameSize != 0 && !header.isAudio() && !(format == m_queuedFormat)) {
                m_bSkipUntilKeyFrame = true;
                m_queueFrame.clear();
                m_queuedFormat = format;
            }
            if (m_bSkipUntilKeyFrame) {
                if (!header.isKeyFrame())
                    return;
                m_bSkipUntilKeyFrame = false;
            }
            // When the queue is full and no onRoom callback is set, the frame is dropped and the
            // stream skips to the next key frame, since later delta frames would depend on this
            // one.
            if (m_queueFrame.size() >= kMaxQueuedFrames && !m_onRoom) {
                m_bSkipUntilKeyFrame = true;
                return;
            }
        } else if (m_queueFrame.size() >= kMaxQueuedFrames && !m_onRoom) {
            // Audio is simply dropped when the queue is full; there is no key frame to wait for.
            return;
        }
        m_queueFrame.push_back(std::move(copy));
        // The thread is created on the first queued frame; after abort this point is never reached
        // again.
        if (!threadDecode.joinable())
            threadDecode = std::thread(&DecoderWrapper::decodeLoop, this);
    }
    // Notified after the lock is released, so the woken thread does not block on it straight away.
    m_queueChanged.notify_one();
}

void DecoderWrapper::setRequestedSize(std::shared_ptr<const RequestedPictureSize> size)
{
    std::lock_guard lock(m_queueLock);
    // The decoding thread reads the size at each pop, so a new size applies from the next frame it
    // takes.
    m_requestedSize = std::move(size);
}

void DecoderWrapper::keepEveryFrame(std::function<void()> onRoom)
{
    std::lock_guard lock(m_queueLock);
    // With a callback set, PushFrame() no longer drops frames when the queue is full. The callback
    // runs on the decoding thread once a paused producer's queue has drained to half.
    m_onRoom = std::move(onRoom);
}

bool DecoderWrapper::pauseIfQueueFull()
{
    std::lock_guard lock(m_queueLock);
    // Decided under the queue lock, so the decoding thread cannot drain the
    // queue unseen between this test and the producer's pause.
    m_producerPaused = m_onRoom && !m_bAbort && m_queueFrame.size() >= kMaxQueuedFrames;
    return m_producerPaused;
}

void DecoderWrapper::whenQueueEmpty(std::function<void()> done)
{
    {
        std::lock_guard lock(m_queueLock);
        if (m_bAbort)
            return;
        // Work is outstanding while a frame is being decoded or any frame remains queued. The
        // callback then waits for the decoding thread to empty the queue, and it replaces any
        // callback stored earlier.
        if (m_decoding || !m_queueFrame.empty()) {
            m_whenEmpty = std::move(done);
            return;
        }
    }
    // With nothing outstanding, the callback runs at once on the caller's thread.
    done();
}

void DecoderWrapper::stopThread()
{
    std::thread thread;
    {
        std::lock_guard lock(m_queueLock);
        m_bAbort = true;
        // Called from the decoding thread itself, a join would deadlock, so only the abort flag is
        // set and the loop returns at its next wait.
        if (threadDecode.get_id() == std::this_thread::get_id())
            return;
        thread = std::move(threadDecode);
    }
    m_queueChanged.notify_all();
    if (thread.joinable())
        thread.join();
}

void DecoderWrapper::decodeLoop()
{
    for (;;) {
        QByteArray frame;
        std::function<void()> onRoom;
        QSize outputSize;
        {
            std::unique_lock lock(m_queueLock);
            // Wakes on a queued frame or on abort; abort wins even when frames are still queued.
            m_queueChanged.wait(lock, [this] { return m_bAbort || !m_queueFrame.empty(); });
            if (m_bAbort)
                return;
            frame = std::move(m_queueFrame.front());
            m_queueFrame.pop_front();
            // A paused producer is resumed only once the queue is down to half of
            // kMaxQueuedFrames, not for each slot that frees up.
            if (m_producerPaused && m_queueFrame.size() <= kMaxQueuedFrames / 2) {
                m_producerPaused = false;
                onRoom = m_onRoom;
            }
            m_decoding = true;
            if (m_requestedSize)
                outputSize = m_requestedSize->get();
        }
        // Callbacks run outside the lock, so they may push frames or call back into this object.
        if (onRoom)
            onRoom();
        VideoFrameHeader header;
        header.read(frame.constData(), std::size_t(frame.size()));
        if (isVideoFrame(header))
            decodeVideoFrame(frame, outputSize);
        else
            decodeAudioFrame(frame);
        std::function<void()> whenEmpty;
        {
            std::lock_guard lock(m_queueLock);
            m_decoding = false;
            // whenEmpty fires only once nothing is left queued, after the frame that emptied the
            // queue has been fully decoded.
            if (m_queueFrame.empty())
                whenEmpty = std::exchange(m_whenEmpty, nullptr);
        }
        if (whenEmpty)
            whenEmpty();
    }
}

void DecoderWrapper::resetVideo(CodecID codec)
{
    // A fresh record drops the previous codec's output settings and any picture left in it.
    m_VideoMediaData = MediaFrameData{};
    m_VideoMediaData.inputType = codec;
}

ImageInfo DecoderWrapper::pictureInfo(const VideoFrameHeader &header, CodecID codec)
{
    return ImageInfo::fromHeader(header, codec, m_frameRate.addPicture(nowMilliseconds()));
}

void DecoderWrapper::reportPicture(const QImage &picture, const VideoFrameHeader &header, CodecID codec)
{
    const ImageInfo info = pictureInfo(header, codec);
    if (delegateGrapper)
        delegateGrapper->decodedFrameImage(picture, info);
}

bool DecoderWrapper::decodeIntoRecord(const char *media, const AudioFrameHeader &header)
{
    m_VideoMediaData.pInputData = reinterpret_cast<const std::uint8_t *>(media);
    m_VideoMediaData.inputHeader = header;
    // A -1 result resets the holder, so the next frame builds a new codec and waits for a key
    // frame; other non-zero results keep the codec.
    const int result = ippVideoDec.decode(&m_VideoMediaData);
    // The output pointer is cleared at once, because that buffer belongs to the caller and may go
    // on to back a picture.
    m_VideoMediaData.pOutputData = nullptr;
    m_VideoMediaData.outputCapacity = 0;
    if (result == -1)
        ippVideoDec.reset();
    return result == 0;
}

void DecoderWrapper::decodeVideoFrame(const QByteArray &frame, QSize outputSize)
{
    AudioFrameHeader header; // the queued copy is always longer than 64 bytes
    header.read(frame.constData(), std::size_t(frame.size()));
    const CodecID codec = getInputDataType(header);
    const char *media = frame.constData() + kVideoFrameHeaderSize + header.dwReserved;

    // With the native decoder on, JPEG bypasses the codec holder and its state entirely.
    if (m_UseNativeDecoder.load() && codec == wp::media::kCodecJpeg) {
        const QImage picture = decodeJpeg(media, header.dwFrameSize, outputSize);
        if (!picture.isNull())
            reportPicture(picture, header, codec);
        return;
    }
    if (!CIPPVideoDecoder::isPictureSizeSupported(header.dwWidth, header.dwHeight))
        return;
    // resetVideo() runs before decode() whenever codec or size changes, so the old record never
    // reaches the new codec.
    if (ippVideoDec.isNeedReset(header))
        resetVideo(codec);

    if (m_handOverDecoded.load()) {
        m_VideoMediaData.requestedOutputFormat = wp::media::kOutputDecoded;
        m_VideoMediaData.outputHeader = header;
        const bool decoded = decodeIntoRecord(media, header);
        // The picture is taken out of the record, so the record holds no reference to it between
        // frames.
        const DecodedVideoFrame picture = std::exchange(m_VideoMediaData.decodedFrame, DecodedVideoFrame());
        if (decoded && !picture.isNull() && delegateGrapper)
            delegateGrapper->decodedVideoFrame(picture, pictureInfo(header, codec));
        return;
    }

    // Without a requested size the frame's own size is used; for example, 1920 x 1080 needs 1920 *
    // 4 * 1080 = 8,294,400 bytes.
    const int width = outputSize.isValid() ? outputSize.width() : int(header.dwWidth);
    const int height = outputSize.isValid() ? outputSize.height() : int(header.dwHeight);
    // The codec scales and converts straight into the pixels the picture
    // will own: no second copy, and the owner's picture stays valid after
    // later frames.
    const std::size_t rowBytes = std::size_t(width) * 4;
    const std::size_t bytes = rowBytes * std::size_t(height);
    auto pixels = m_pictureBuffers.take(bytes);
    if (!pixels)
        return;
    m_VideoMediaData.pOutputData = pixels.get();
    m_VideoMediaData.outputCapacity = bytes;
    m_VideoMediaData.requestedOutputFormat = wp::media::kOutputRGB32;
    m_VideoMediaData.outputHeader = header;
    m_VideoMediaData.outputHeader.dwWidth = std::uint32_t(width);
    m_VideoMediaData.outputHeader.dwHeight = std::uint32_t(height);
    if (!decodeIntoRecord(media, header))
        return;
    const QImage picture =
        m_pictureBuffers.wrap(std::move(pixels), width, height, qsizetype(rowBytes), QImage::Format_RGB32);
    if (picture.isNull())
        return;
    reportPicture(picture, header, codec);
}

void DecoderWrapper::decodeAudioFrame(const QByteArray &frame)
{
    AudioFrameHeader header;
    header.read(frame.constData(), std::size_t(frame.size()));
    const CodecID codec = getInputDataType(header);
    const char *audio = frame.constData() + kAudioFrameHeaderSize;
    // The length dwFrameSize - dwReserved was already checked in PushFrame() to lie within the
    // frame.
    std::size_t length = header.dwFrameSize - header.dwReserved;

    QByteArray converted;
    // Camera AAC is unwrapped to ADTS first; an empty result leaves a length of 0.
    if (codec == wp::media::kCodecCameraAAC) {
        int type = wp::media::kCodecCameraAAC, channels = 0, rate = 0;
        converted = CIPPAudioDecoder::covertVivoAudioToStandard(audio, qsizetype(length), type, channels, rate);
        audio = converted.constData();
        length = std::size_t(converted.size());
    }

    AudioInfo info;
    QByteArray out;
    const bool native = m_UseNativeDecoder.load();
    // Camera AAC is not in the playable set, so even after unwrapping it always goes through the
    // decoder.
    if (native && isPlayableAsIs(codec)) {
        out = QByteArray(audio, qsizetype(length));
        info.codec = codec;
        info.dwSampleRate = header.dwSampleRate;
        info.wChannel = header.wChannel;
        info.wBitPerSample = header.wBitPerSample;
    } else {
        if (ippAudioDec.isNeedReset(header)) {
            m_AudioMediaData = MediaFrameData{};
            m_AudioMediaData.inputType = codec;
        }
        m_AudioMediaData.pInputData = reinterpret_cast<const std::uint8_t *>(audio);
        m_AudioMediaData.pOutputData = m_AudioOutputBuffer.data();
        m_AudioMediaData.outputCapacity = m_AudioOutputBuffer.size();
        m_AudioMediaData.inputHeader = header;
        // Input now starts at the media itself, so the codec is given dwReserved 0 and the length
        // after any conversion.
        m_AudioMediaData.inputHeader.dwReserved = 0;
        m_AudioMediaData.inputHeader.dwFrameSize = std::uint32_t(length);
        m_AudioMediaData.outputHeader = AudioFrameHeader{};
        // dwFrameSize carries the buffer's capacity into the codec and comes back as the produced
        // byte count.
        m_AudioMediaData.outputHeader.dwFrameSize = std::uint32_t(m_AudioOutputBuffer.size());
        if (ippAudioDec.decode(&m_AudioMediaData) != 0) {
            // A codec refuses output that does not fit before it writes anything
            // and says how much room it needs: grow once and offer the frame again.
            const std::size_t needed = m_AudioMediaData.outputHeader.dwFrameSize;
            // A need no larger than the buffer means a plain failure, so the frame is dropped
            // without a retry.
            if (needed <= m_AudioOutputBuffer.size())
                return;
            m_AudioOutputBuffer.resize(needed);
            m_AudioMediaData.pOutputData = m_AudioOutputBuffer.data();
            m_AudioMediaData.outputCapacity = m_AudioOutputBuffer.size();
            m_AudioMediaData.outputHeader = AudioFrameHeader{};
            m_AudioMediaData.outputHeader.dwFrameSize = std::uint32_t(m_AudioOutputBuffer.size());
            if (ippAudioDec.decode(&m_AudioMediaData) != 0)
                return;
        }
        const AudioFrameHeader &produced = m_AudioMediaData.outputHeader;
        // A produced count beyond the buffer is refused before the bytes are copied out.
        if (produced.dwFrameSize > m_AudioOutputBuffer.size())
            return;
        out = QByteArray(reinterpret_cast<const char *>(m_AudioOutputBuffer.data()), qsizetype(produced.dwFrameSize));
        info.codec = wp::media::kCodecPCM;
        info.dwSampleRate = produced.dwSampleRate;
        info.wChannel = produced.wChannel;
        info.wBitPerSample = produced.wBitPerSample;
        // The frame time is handed on only when the native decoder is off.
        if (!native)
            info.llTime = header.llTime;
    }
    info.size = out.size();
    if (delegateGrapper)
        delegateGrapper->decodedFrameAudio(out, info);
}

// Decodes one frame synchronously on the caller's thread into an RGB32 image of the frame's own
// size. It uses a codec holder separate from the queue's, guarded by m_singleFrameLock.
QImage DecoderWrapper::DecodeVideoFrame(const char *frame, std::size_t size)
{
    VideoFrameHeader header;
    if (!frame || !header.read(frame, size) || !isVideoFrame(header))
        return {};
    // The codecs read a little past the media data: the copy is padded as a
    // queued frame is.
    QByteArray copy(qsizetype(size + kQueuedPadding), Qt::Uninitialized);
    std::memcpy(copy.data(), frame, size);
    std::memset(copy.data() + size, 0, kQueuedPadding);
    if (wp::media::isVideoContainerTag(header)) {
        if (!rewriteVideoContainer(copy, size))
            return {};
        header.read(copy.constData(), size);
    }
    if (kVideoFrameHeaderSize + std::uint64_t(header.dwReserved) + header.dwFrameSize > size)
        return {};
    AudioFrameHeader full; // the padded copy is always longer than 64 bytes
    full.read(copy.constData(), std::size_t(copy.size()));
    const CodecID codec = getInputDataType(full);
    const char *media = copy.constData() + kVideoFrameHeaderSize + full.dwReserved;

    if (m_UseNativeDecoder.load() && codec == wp::media::kCodecJpeg)
        return decodeJpeg(media, full.dwFrameSize, QSize());
    if (!CIPPVideoDecoder::isPictureSizeSupported(full.dwWidth, full.dwHeight))
        return {};
    const std::size_t rowBytes = std::size_t(full.dwWidth) * 4;
    std::vector<std::uint8_t> pixels(rowBytes * full.dwHeight);
    MediaFrameData data;
    data.inputType = codec;
    data.pInputData = reinterpret_cast<const std::uint8_t *>(media);
    data.pOutputData = pixels.data();
    data.outputCapacity = pixels.size();
    data.requestedOutputFormat = wp::media::kOutputRGB32;
    data.inputHeader = full;
    data.outputHeader = full;
    // The lock covers only the shared single-frame codec; the setup above needs none.
    std::lock_guard lock(m_singleFrameLock);
    const int result = m_singleFrameVideoDec.decode(&data);
    // -1 resets the holder, so the next call builds a fresh codec and again needs a key frame.
    if (result == -1)
        m_singleFrameVideoDec.reset();
    if (result != 0)
        return {};
    // copy() detaches the image from the local vector, which is freed when the method returns.
    return QImage(pixels.data(), int(full.dwWidth), int(full.dwHeight), qsizetype(rowBytes), QImage::Format_RGB32)
        .copy();
}
