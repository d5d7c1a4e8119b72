#pragma once

#include "media/codec/CIPPAudioDecoder.h"
#include "media/codec/CIPPVideoDecoder.h"
#include "media/codec/MediaFrameData.h"
#include "media/decoder/DecoderWrapperDelegate.h"
#include "media/decoder/KLFrameRateAverage.h"
#include "media/decoder/PictureBufferPool.h"
#include "media/decoder/RequestedPictureSize.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct VideoFrameHeader;

// The decoder front end of one stream: takes complete media frames on the
// thread that splits the stream, keeps a short queue, and decodes them on a
// thread of its own, reporting pictures and audio to its delegate there.
//
// A decoder that falls behind does not build up delay: beyond 21 queued
// frames video is dropped up to the next key frame.
class DecoderWrapper {
public:
    static constexpr std::size_t kMaxQueuedFrames = 21;

    // The delegate must outlive the decoding thread (stopThread() or the
    // destructor ends it).
    explicit DecoderWrapper(DecoderWrapperDelegate *grapper);
    ~DecoderWrapper();
    DecoderWrapper(const DecoderWrapper &) = delete;
    DecoderWrapper &operator=(const DecoderWrapper &) = delete;

    // false: decode every frame (export). true (the default): JPEG pictures
    // come from the image decoder and playable audio is handed on as it is.
    void useNativeDecoder(bool native) { m_UseNativeDecoder.store(native); }
    // true: pictures go to decodedVideoFrame as the codec made them, with no
    // conversion (for an export, which encodes them again); the requested
    // size does not apply. false (the default): RGB32 to decodedFrameImage.
    void handOverDecodedFrames(bool decoded) { m_handOverDecoded.store(decoded); }

    // Pictures are converted to the size this holds from the next picture
    // on (their own size while it is empty or unset). The owner keeps
    // writing it; the front end only reads it.
    void setRequestedSize(std::shared_ptr<const RequestedPictureSize> size);

    // Queues a copy of one complete frame, or drops it.
    void PushFrame(const char *frame, std::size_t size);

    // For a producer that can stop reading (export): a full queue no longer
    // drops frames but keeps them all, and the producer asks
    // pauseIfQueueFull() after each batch of frames. onRoom runs once on the
    // decoding thread when a queue found full has drained to half.
    void keepEveryFrame(std::function<void()> onRoom);
    // True when the producer should stop reading until onRoom runs.
    bool pauseIfQueueFull();
    // Runs done once every frame queued so far has been decoded and reported:
    // at once on the calling thread when nothing is left, else on the
    // decoding thread. Not run when the thread is stopped first.
    void whenQueueEmpty(std::function<void()> done);
    // Ends the decoding thread; nothing is decoded or reported afterwards.
    // Not to be called from the delegate's handlers.
    void stopThread();

    // Decodes one complete video frame at once on the calling thread, apart
    // from the queue, its thread and its codec (a front end made for this
    // alone needs no delegate). An RGB32 picture at the frame's size, or a
    // null picture when the frame gives none.
    QImage DecodeVideoFrame(const char *frame, std::size_t size);

    static bool isVideoFrame(const VideoFrameHeader &header);
    static bool isAudioFrame(const VideoFrameHeader &header);
    static bool isSupportedFormat(const VideoFrameHeader &header);
    static CodecID getInputDataType(const VideoFrameHeader &header);

private:
    // The codec and size the queue was last set up for (not the decoder's:
    // that one is the decoding thread's own).
    struct VideoFormat {
        CodecID codec = wp::media::kCodecNone;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool operator==(const VideoFormat &) const = default;
    };

    static bool rewriteVideoContainer(QByteArray &frame, std::size_t size);
    void decodeLoop();
    void decodeVideoFrame(const QByteArray &frame, QSize outputSize);
    void decodeAudioFrame(const QByteArray &frame);
    void resetVideo(CodecID codec);
    // Decodes with the record as filled in for the output; true for a picture.
    bool decodeIntoRecord(const char *media, const AudioFrameHeader &header);
    ImageInfo pictureInfo(const VideoFrameHeader &header, CodecID codec);
    void reportPicture(const QImage &picture, const VideoFrameHeader &header, CodecID codec);

    DecoderWrapperDelegate *const delegateGrapper;
    std::atomic<bool> m_UseNativeDecoder{true};
    std::atomic<bool> m_handOverDecoded{false};

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<QByteArray> m_queueFrame; // each frame followed by 128 zero bytes
    bool m_bSkipUntilKeyFrame = true;
    bool m_bAbort = false;
    VideoFormat m_queuedFormat;
    std::function<void()> m_onRoom; // set: keep every frame
    bool m_producerPaused = false;
    bool m_decoding = false;            // a frame taken from the queue is being decoded
    std::function<void()> m_whenEmpty;
    std::shared_ptr<const RequestedPictureSize> m_requestedSize;
    std::thread threadDecode;

    // DecodeVideoFrame() only.
    std::mutex m_singleFrameLock;
    CIPPVideoDecoder m_singleFrameVideoDec;

    // Decoding thread only.
    CIPPVideoDecoder ippVideoDec;
    CIPPAudioDecoder ippAudioDec;
    MediaFrameData m_VideoMediaData;
    MediaFrameData m_AudioMediaData;
    std::vector<std::uint8_t> m_AudioOutputBuffer;
    PictureBufferPool m_pictureBuffers;
    KLFrameRateAverage m_frameRate;
};
