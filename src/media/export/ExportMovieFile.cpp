/*
 * Writes one export's MP4 into a hidden temporary file beside the target and renames it over the
 * target once complete. open() sets up the muxer, the video stream and both encoders;
 * appendPicture and appendAudio encode, and the packets come back through takeVideoPacket and
 * takeAudioPacket. The header waits until audio first arrives or three seconds of video have been
 * encoded without it, so video packets queue in m_pendingVideo meanwhile, and the newest one is
 * held until the next gives its duration. complete() drains both encoders and writes the header
 * and trailer; then replaceTarget() or discard() ends the file.
 */
#include "media/export/ExportMovieFile.h"

#include "service/core/KLLog.h"
#include "media/log/LibavLog.h"
#include "media/log/MediaLog.h"
#include "media/export/ExportAudioEncoder.h"
#include "media/export/ExportVideoEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

#include <cstdio>

extern "C" {
#include <libavutil/error.h>
}

using namespace wp::media::libav;

namespace {

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// An even size of at least 2: H.264 in 4:2:0 cannot carry odd ones.
int evenSide(std::uint32_t side)
{
    // Clearing the lowest bit rounds down to even: 1921 gives 1920, and 1 gives 0, which open()
    // refuses.
    return side < 2 ? 0 : int(side & ~1u);
}

void logEncodingFailure(const char *what)
{
    KLLogWarning(wpMediaExport(), QStringLiteral("Unresolved error %1,%2.").arg(QLatin1String(what), QStringLiteral("encoding failed")));
}

} // namespace

ExportMovieFile::ExportMovieFile(const QString &targetPath)
    : m_targetPath(targetPath)
{
}

ExportMovieFile::~ExportMovieFile()
{
    // After replaceTarget() the temporary path is empty and the output gone, so this removes only
    // what a movie that was never placed left behind.
    discard();
}

void ExportMovieFile::logError(int error)
{
    KLLogWarning(wpMediaExport(), QStringLiteral("Unresolved error %1,%2.").arg(error).arg(errorText(error)));
}

bool ExportMovieFile::createTemporaryFile()
{
    const QFileInfo target(m_targetPath);
    // The dot-prefixed name sits in the target's own directory, which keeps the final std::rename
    // on one file system; QTemporaryFile fills the XXXXXX with a unique part.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                        + QStringLiteral(".XXXXXX.part"));
    // The file outlives this QTemporaryFile object; discard() removes it or replaceTarget() moves
    // it.
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    m_temporaryPath = file.fileName();
    // The finished movie gets the permissions of an ordinary new file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    return true;
}

bool ExportMovieFile::open(std::uint32_t pictureWidth, std::uint32_t pictureHeight, std::int64_t firstPictureTime)
{
    // A second open keeps the first setup, including its start time.
    if (m_output)
        return true;
    // Picture and audio times are taken relative to this; a picture at exactly this time gets pts
    // 0.
    m_startTime = firstPictureTime;
    const int width = evenSide(pictureWidth);
    const int height = evenSide(pictureHeight);
    if (width == 0 || height == 0 || !createTemporaryFile())
        return false;
    // "file:" keeps a colon in the name from being read as a protocol.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(m_temporaryPath);
    wp::media::routeLibavLog();
    AVFormatContext *raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", url.constData()) < 0 || !raw) {
        discard();
        return false;
    }
    m_output.reset(raw);
    // With this flag the muxer wants codec extradata in the stream header, so both encoders are
    // told to produce it there.
    const bool globalHeader = m_output->oformat->flags & AVFMT_GLOBALHEADER;
    m_video = ExportVideoEncoder::open(width, height, globalHeader);
    m_audio = ExportAudioEncoder::open(globalHeader);
    // Only the video stream is added now; the audio stream is added in writeHeader(), and only if
    // audio turned up before the header.
    m_videoStream = m_video ? avformat_new_stream(m_output.get(), nullptr) : nullptr;
    if (!m_video || !m_audio || !m_videoStream
        || avcodec_parameters_from_context(m_videoStream->codecpar, m_video->context()) < 0
        || avio_open(&m_output->pb, url.constData(), AVIO_FLAG_WRITE) < 0) {
        // discard() also removes the temporary file made above.
        discard();
        return false;
    }
    // Only a request: avformat_write_header may pick another time base, which is why writePacket
    // rescales every packet.
    m_videoStream->time_base = m_video->context()->time_base;
    return true;
}

std::int64_t ExportMovieFile::pictureTime(std::int64_t llTime)
{
    // The muxer takes rising times only: a repeated or earlier frame time
    // (a server crossing a recording boundary) goes just after the last one.
    std::int64_t time = llTime - m_startTime;
    // Example: with the last time at 1000, a relative time of 1000 or 980 becomes 1001.
    // m_lastVideoTime starts at -1, so a first time of 0 stands.
    if (time <= m_lastVideoTime)
        time = m_lastVideoTime + 1;
    m_lastVideoTime = time;
    return time;
}

template <class Picture>
bool ExportMovieFile::encodePicture(const Picture &picture, std::int64_t llTime)
{
    if (!m_output)
        return false;
    // open() makes m_output and both encoders together and discard() drops them together, so
    // m_video is set whenever m_output is.
    if (!m_video->encode(picture, pictureTime(llTime), [this](AVPacket *p) { return takeVideoPacket(p); })) {
        logEncodingFailure("video");
        return false;
    }
    return true;
}

bool ExportMovieFile::appendPicture(const AVFrame &picture, std::int64_t llTime)
{
    return encodePicture(picture, llTime);
}

bool ExportMovieFile::appendPicture(const QImage &picture, std::int64_t llTime)
{
    return encodePicture(picture, llTime);
}

bool ExportMovieFile::appendAudio(const QByteArray &pcm, const AudioInfo &info)
{
    if (!m_output)
        return false;
    // The first audio before the header decides the layout: the header is written now with an
    // audio stream, which also flushes the queued video. A header failure shows up through
    // m_failed, which fails every later write.
    if (!m_headerWritten && !m_audioSeen) {
        m_audioSeen = true;
        writeHeader();
    }
    // Audio that shows up after the movie was laid out as video only.
    if (!m_audioStream)
        return true;
    if (info.wBitPerSample != 16 || info.wChannel == 0 || info.dwSampleRate == 0) {
        KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaWriter] CMAudioFormatDescriptionCreate Error"));
        KLLogWarning(wpMediaExport(), QStringLiteral("[KLExportMediaWriter] AudioBuffer is NULL"));
        return false;
    }
    const auto sink = [this](AVPacket *p) { return takeAudioPacket(p); };
    bool appended = true;
    if (info.llTime) {
        // Milliseconds since the first picture become samples at 44,100 Hz: 2,000 ms gives 88,200.
        // Only a gap over kMaxAudioGapSamples (0.1 s) is filled with silence, so small jitter adds
        // no padding.
        const std::int64_t due = (*info.llTime - m_startTime) * ExportAudioEncoder::kSampleRate / 1000;
        if (due - m_audio->position() > kMaxAudioGapSamples)
            appended = m_audio->padTo(due, sink);
    }
    // A positive info.size smaller than the buffer marks how many of its bytes are valid.
    const QByteArray bytes = info.size > 0 && info.size < pcm.size() ? pcm.left(info.size) : pcm;
    if (!appended || !m_audio->append(bytes, int(info.dwSampleRate), int(info.wChannel), sink)) {
        KLLogWarning(wpMediaExport(), QStringLiteral("appendAudioFrame ERROR"));
        logEncodingFailure("audio");
        return false;
    }
    return true;
}

bool ExportMovieFile::writeHeader()
{
    if (m_headerWritten)
        return true;
    // m_audioSeen is set only while the header is still unwritten, so an audio stream exists only
    // when audio arrived first.
    if (m_audioSeen) {
        m_audioStream = avformat_new_stream(m_output.get(), nullptr);
        if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, m_audio->context()) < 0) {
            m_failed = true;
            return false;
        }
        m_audioStream->time_base = m_audio->context()->time_base;
    }
    // After this call the muxer takes no new streams, which is why audio arriving later is dropped
    // in appendAudio.
    const int result = avformat_write_header(m_output.get(), nullptr);
    if (result < 0) {
        logError(result);
        m_failed = true;
        return false;
    }
    m_headerWritten = true;
    bool written = true;
    // The queue is emptied in order even after a failure; the result says whether every packet was
    // written.
    while (!m_pendingVideo.empty()) {
        PacketPtr packet = std::move(m_pendingVideo.front());
        m_pendingVideo.pop_front();
        written = writePacket(packet.get(), m_videoStream, m_video->context()->time_base) && written;
    }
    return written;
}

bool ExportMovieFile::takeVideoPacket(AVPacket *packet)
{
    // The encoder reuses its packet once the sink returns, so a clone is kept to outlive the call.
    PacketPtr copy(av_packet_clone(packet));
    if (!copy) {
        m_failed = true;
        return false;
    }
    if (m_heldVideo) {
        // Without B-frames pts rise in output order, so the gap to the next packet is the held
        // one's duration: pts 1000 then 1040 gives 40.
        m_lastVideoDuration = copy->pts - m_heldVideo->pts;
        m_heldVideo->duration = m_lastVideoDuration;
        if (!writeVideoPacket(std::move(m_heldVideo)))
            return false;
    }
    m_heldVideo = std::move(copy);
    return true;
}

bool ExportMovieFile::writeVideoPacket(PacketPtr packet)
{
    if (m_headerWritten)
        return writePacket(packet.get(), m_videoStream, m_video->context()->time_base);
    m_pendingVideo.push_back(std::move(packet));
    // Without audio, once the queued video spans kAudioWaitMilliseconds (say pts 0 to 3000), the
    // movie is laid out as video only.
    if (!m_audioSeen && m_pendingVideo.back()->pts - m_pendingVideo.front()->pts >= kAudioWaitMilliseconds)
        return writeHeader();
    return true;
}

bool ExportMovieFile::takeAudioPacket(AVPacket *packet)
{
    if (!m_audioStream)
        return true;
    return writePacket(packet, m_audioStream, m_audio->context()->time_base);
}

bool ExportMovieFile::writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase)
{
    if (m_failed)
        return false;
    // Converts from the encoder's time base (1/1000 for video, 1/44100 for audio) to the one the
    // muxer chose for the stream.
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    packet->stream_index = stream->index;
    // av_interleaved_write_frame takes over the packet's data and leaves the packet blank,
    // whatever the result.
    const int result = av_interleaved_write_frame(m_output.get(), packet);
    if (result < 0) {
        logError(result);
        m_failed = true;
        return false;
    }
    return true;
}

bool ExportMovieFile::complete()
{
    if (!m_output)
        return false;
    const auto videoSink = [this](AVPacket *p) { return takeVideoPacket(p); };
    // Packets drained here still pass through takeVideoPacket, so they may be held, queued or
    // trigger the header.
    bool finished = m_video->flush(videoSink);
    if (m_audioStream)
        finished = m_audio->flush([this](AVPacket *p) { return takeAudioPacket(p); }) && finished;
    if (m_heldVideo) {
        // The last picture has no successor, so it repeats the previous gap, or takes 40 ms when
        // it is the only picture.
        m_heldVideo->duration = m_lastVideoDuration > 0 ? m_lastVideoDuration : kSinglePictureMilliseconds;
        finished = writeVideoPacket(std::move(m_heldVideo)) && finished;
    }
    // Writes the header when no audio came and less than kAudioWaitMilliseconds of video was
    // queued; does nothing when it is already out.
    finished = writeHeader() && finished;
    if (!finished || m_failed)
        return false;
    int result = av_write_trailer(m_output.get());
    // The file is closed only after a good trailer; either error is logged.
    if (result >= 0)
        result = avio_closep(&m_output->pb);
    if (result < 0) {
        logError(result);
        return false;
    }
    // A null m_output marks the movie as complete, which replaceTarget() requires.
    m_output.reset();
    return true;
}

bool ExportMovieFile::replaceTarget()
{
    if (m_temporaryPath.isEmpty() || m_output)
        return false;
    // On failure the temporary file stays for discard() to remove.
    if (std::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0)
        return false;
    // Cleared first so that discard() does not delete the movie just moved.
    m_temporaryPath.clear();
    discard();
    return true;
}

void ExportMovieFile::discard()
{
    // Leaves every member empty, so it can run again after it has already run.
    m_pendingVideo.clear();
    m_heldVideo.reset();
    m_output.reset();
    m_videoStream = nullptr;
    m_audioStream = nullptr;
    m_video.reset();
    m_audio.reset();
    if (!m_temporaryPath.isEmpty()) {
        QFile::remove(m_temporaryPath);
        m_temporaryPath.clear();
    }
}
