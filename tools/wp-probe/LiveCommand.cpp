// wp-probe live: runs the live stream of one channel and reports what arrives.
#include "ProbeCommand.h"
#include "ProbeSession.h"
#include "WavFileWriter.h"

#include "media/audio/AudioPcmExpander.h"
#include "service/records/KLNVRServer.h"
#include "media/stream/KLLiveStreamManager.h"
#include "media/stream/KLLiveStreamManagerDelegate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// Uses compact JSON, so each info object fits on one output line.
QString infoJson(const QVariantMap &info)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(info)).toJson(QJsonDocument::Compact));
}

// What the live tile would show, counted; the audio optionally saved as WAV.
class LiveProbeTile : public KLLiveStreamManagerDelegate {
public:
    // Audio is saved to `wavPath` through `wav` when it is given.
    LiveProbeTile(WavFileWriter *wav, const QString &wavPath)
        : m_wav(wav)
        , m_wavPath(wavPath)
    {
    }

    void decodedFrameImage(const QImage &image, const ImageInfo &info) override
    {
        ++pictures;
        // Keeps the latest picture so --save-png can write it after the stream stops.
        lastPicture = image;
        lastImageInfo = info;
    }

    void decodedFrameAudio(const QByteArray &audio, const AudioInfo &info) override
    {
        ++audioFrames;
        audioBytes += audio.size();
        lastAudioInfo = info;
        // Audio is expanded and saved only when a writer was given, that is with --wav. Otherwise
        // it is just counted.
        if (m_wav)
            saveAudio(audio, info);
    }

    void requestConnectStatusChanged(StreamConnectStatus status) override
    {
        // Printed as soon as the status changes, so it can appear between the per-second lines.
        printLine(QStringLiteral("status %1").arg(int(status)));
    }

    // Running totals for the whole run; runLive takes per-second differences of pictures and
    // audioFrames.
    long pictures = 0;
    long audioFrames = 0;
    qint64 audioBytes = 0;
    // Counts frames that failed to expand, came when the file could not be opened, or differ in
    // format from the file.
    long audioFramesNotSaved = 0;
    QImage lastPicture;
    std::optional<ImageInfo> lastImageInfo;
    std::optional<AudioInfo> lastAudioInfo;

private:
    void saveAudio(const QByteArray &audio, const AudioInfo &info)
    {
        QByteArray pcm;
        AudioInfo pcmInfo;
        // A failed expansion loses only this frame; the next frame is tried on its own.
        if (!m_expander.expand(audio, info, pcm, pcmInfo)) {
            ++audioFramesNotSaved;
            return;
        }
        // An expansion that succeeds but yields no samples is neither saved nor counted as left
        // out.
        if (pcm.isEmpty())
            return;
        // The file takes its format from the first non-empty PCM. If opening fails, the next frame
        // tries to open it again.
        if (!m_wav->isOpen() && !m_wav->open(m_wavPath, pcmInfo.dwSampleRate, pcmInfo.wChannel, pcmInfo.wBitPerSample)) {
            ++audioFramesNotSaved;
            return;
        }
        // One file, one format: audio of another format after a change is left out.
        if (pcmInfo.dwSampleRate != m_wav->sampleRate() || pcmInfo.wChannel != m_wav->channels()
            || pcmInfo.wBitPerSample != m_wav->bitsPerSample() || !m_wav->write(pcm))
            ++audioFramesNotSaved;
    }

    // Null when --wav was not given.
    WavFileWriter *m_wav;
    const QString m_wavPath;
    AudioPcmExpander m_expander;
};

int runLive(const ProbeOptions &given)
{
    bool ok = false;
    const qint64 channel = given.value(QStringLiteral("channel")).toLongLong(&ok);
    if (!ok || channel < 0) {
        ProbeSession::printError(QStringLiteral("wp-probe live: --channel must be a channel index from 0"));
        return 64;
    }
    // The stream id defaults to 1. Any number is accepted, with no range check.
    const qint64 stream = given.value(QStringLiteral("stream"), QStringLiteral("1")).toLongLong(&ok);
    if (!ok) {
        ProbeSession::printError(QStringLiteral("wp-probe live: --stream must be a number"));
        return 64;
    }
    const int seconds = given.value(QStringLiteral("seconds"), QStringLiteral("5")).toInt(&ok);
    if (!ok || seconds <= 0) {
        ProbeSession::printError(QStringLiteral("wp-probe live: --seconds must be above 0"));
        return 64;
    }
    const QString pngPath = given.value(QStringLiteral("save-png"));
    const QString wavPath = given.value(QStringLiteral("wav"));
    // --wav turns audio on, since there would be nothing to save otherwise.
    const bool audio = given.flag(QStringLiteral("audio")) || !wavPath.isEmpty();

    // The time-out bounds the login; the stream runs for its seconds on top.
    ProbeSession session(given);
    // A nonzero login status becomes the command's exit status as it is.
    if (const int status = session.login())
        return status;

    WavFileWriter wav;
    LiveProbeTile tile(wavPath.isEmpty() ? nullptr : &wav, wavPath);
    KLLiveStreamManager manager(session.server(), session.server()->channelAt(channel), channel, audio, stream);
    manager.setDelegate(&tile);
    manager.start();
    long picturesBefore = 0, audioBefore = 0;
    // Each pass runs the event loop for one second and prints what arrived during it. For example,
    // totals of 50 and then 75 pictures print 25 for that second.
    for (int second = 1; second <= seconds; ++second) {
        session.runFor(1000);
        printLine(QStringLiteral("second %1: %2 pictures, %3 audio frames")
                      .arg(second)
                      .arg(tile.pictures - picturesBefore)
                      .arg(tile.audioFrames - audioBefore));
        picturesBefore = tile.pictures;
        audioBefore = tile.audioFrames;
    }
    manager.stop();
    wav.finish();

    // Rate over the requested seconds, to one decimal. For example, 148 pictures in 5 s prints
    // 29.6.
    printLine(QStringLiteral("pictures %1 (%2 per second)").arg(tile.pictures).arg(double(tile.pictures) / seconds, 0, 'f', 1));
    if (tile.lastImageInfo)
        printLine(QStringLiteral("last picture %1").arg(infoJson(tile.lastImageInfo->toVariantMap())));
    printLine(QStringLiteral("audio frames %1, %2 bytes").arg(tile.audioFrames).arg(tile.audioBytes));
    if (tile.lastAudioInfo)
        printLine(QStringLiteral("last audio %1").arg(infoJson(tile.lastAudioInfo->toVariantMap())));
    if (!wavPath.isEmpty()) {
        printLine(QStringLiteral("wav %1 Hz, %2 channels, %3 bits, %4 bytes, %5 frames left out")
                      .arg(wav.sampleRate()).arg(wav.channels()).arg(wav.bitsPerSample())
                      .arg(wav.dataBytes()).arg(tile.audioFramesNotSaved));
    }
    int status = 0;
    if (!pngPath.isEmpty()) {
        // A null picture means none arrived.
        if (tile.lastPicture.isNull() || !tile.lastPicture.save(pngPath, "PNG")) {
            ProbeSession::printError(QStringLiteral("wp-probe live: no picture saved"));
            status = 1;
        }
    }
    // With --wav, an empty data section is a failure even if audio frames arrived, because all of
    // them were left out.
    if (!wavPath.isEmpty() && wav.dataBytes() == 0) {
        ProbeSession::printError(QStringLiteral("wp-probe live: no audio saved"));
        status = 1;
    }
    // If nothing arrived at all, the exit is 1 whatever happened when saving; otherwise the saving
    // status decides.
    return tile.pictures > 0 || tile.audioFrames > 0 ? status : 1;
}

const ProbeCommandRegistrar liveRegistrar({QStringLiteral("live"), QStringLiteral(R"(live --channel C [--stream S] [--audio] [--seconds T] [--save-png F] [--wav F]
  Runs the live stream of channel C (from 0), stream id S (default 1), for
  T seconds (default 5), with the camera's audio when --audio is given.

  Output, one line each:
    status N                       each connection status as it changes
    second N: P pictures, A audio frames
    pictures P (R per second)
    last picture {ImageInfo as JSON}
    audio frames A, B bytes
    last audio {AudioInfo as JSON}
    wav R Hz, C channels, B bits, N bytes, M frames left out   (with --wav)
  --save-png F  saves the last picture as PNG.
  --wav F       writes the channel's audio as 16-bit linear PCM WAV with the
                stream's rate and channels (implies --audio); audio of
                another format after a change is left out.
  Exits 1 when nothing arrived, or the picture or audio could not be saved.)"),
                                       runLive});

} // namespace
