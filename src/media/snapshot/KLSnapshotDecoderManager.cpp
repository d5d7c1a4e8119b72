/*
 * Decodes a single media frame into a picture through DecoderWrapper. To save, it also encodes the
 * picture as a quality-100 JPEG, names the file from server, channel and a time text, and writes
 * it atomically into the Downloads folder. The last save's picture, bytes, time, name and path
 * stay in members for the getters.
 */
#include "media/snapshot/KLSnapshotDecoderManager.h"

#include "service/core/KLLog.h"
#include "media/log/MediaLog.h"
#include "media/decoder/DecoderWrapper.h"
#include "media/frame/MediaFrameHeader.h"
#include "media/snapshot/SafeFileName.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

namespace {
// Used until the setters run, and again after resetManager().
const QString kDefaultName = QStringLiteral("default");
constexpr int kBestJpegQuality = 100;
} // namespace

KLSnapshotDecoderManager::KLSnapshotDecoderManager()
    : m_decoder(std::make_unique<DecoderWrapper>(nullptr))
    , dirPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
    , serverName(kDefaultName)
    , channelName(kDefaultName)
{
}

KLSnapshotDecoderManager::~KLSnapshotDecoderManager() = default;

void KLSnapshotDecoderManager::resetManager()
{
    serverName = kDefaultName;
    channelName = kDefaultName;
}

QImage KLSnapshotDecoderManager::DecodeSnapshot(const QByteArray &frame)
{
    // Frames under 64 bytes never reach the decoder.
    if (!m_decoder || frame.size() < kMinimumFrameSize)
        return {};
    return m_decoder->DecodeVideoFrame(frame.constData(), std::size_t(frame.size()));
}

std::optional<KLSnapshotDecoderManager::SnapshotInfo>
KLSnapshotDecoderManager::DecodeSnapshotAndGetInfo(const QByteArray &frame)
{
    QImage picture = DecodeSnapshot(frame);
    if (picture.isNull())
        return std::nullopt;
    // The header is read from the same bytes, and only once a picture has been decoded.
    VideoFrameHeader header;
    header.read(frame.constData(), std::size_t(frame.size()));
    return SnapshotInfo{header.dwWidth, header.dwHeight, std::move(picture)};
}

void KLSnapshotDecoderManager::DecodeSnapshotAndSave(const QByteArray &frame, const std::optional<QString> &time)
{
    const QImage picture = DecodeSnapshot(frame);
    if (picture.isNull())
        return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", kBestJpegQuality);

    VideoFrameHeader header;
    header.read(frame.constData(), std::size_t(frame.size()));
    // The results are stored before the write, so after a failed write they describe the attempt.
    m_snapshot = picture;
    saveImage = jpeg;
    // llTime is read as milliseconds. Dividing by 1000 drops the fraction before it is formatted
    // in UTC.
    dateTime = time ? *time
                    : QDateTime::fromSecsSinceEpoch(header.llTime / 1000, QTimeZone::utc())
                          .toString(QStringLiteral("yyyyMMddHHmmss"));
    // Server and channel names come from the server: keep them inside the folder.
    fileName = QStringLiteral("%1_%2_%3").arg(wp::media::safeFileNamePart(serverName),
                                              wp::media::safeFileNamePart(channelName),
                                              wp::media::safeFileNamePart(dateTime));
    saveFilePath = QStringLiteral("%1/%2.jpg").arg(dirPath, fileName);

    // Creates the Downloads folder when missing. QSaveFile only puts the file at its path on
    // commit.
    QDir().mkpath(dirPath);
    QSaveFile file(saveFilePath);
    // The checks stop at the first failure. Without commit() the partial file is discarded and any
    // earlier file of that name stays.
    if (!jpeg.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.commit()) {
        KLLogDebug(wpMediaThumbnails(), QStringLiteral("[Save image] success"));
        return;
    }
    KLLogWarning(wpMediaThumbnails(), QStringLiteral("[Save image] FAIL"));
    // Names the cause: failed encoding or the file's own error.
    KLLogWarning(wpMediaThumbnails(), jpeg.isEmpty() ? QStringLiteral("JPEG encoding failed") : file.errorString());
}
