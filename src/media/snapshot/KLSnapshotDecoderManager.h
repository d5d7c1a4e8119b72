#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class DecoderWrapper;

// Decodes single media frames into pictures and saves one as a JPEG file in
// the user's Downloads folder, named "<server>_<channel>_<yyyyMMddHHmmss>".
class KLSnapshotDecoderManager {
public:
    struct SnapshotInfo {
        std::uint32_t width = 0;  // as the frame header gives them
        std::uint32_t height = 0;
        QImage picture;
    };

    KLSnapshotDecoderManager();
    ~KLSnapshotDecoderManager();
    KLSnapshotDecoderManager(const KLSnapshotDecoderManager &) = delete;
    KLSnapshotDecoderManager &operator=(const KLSnapshotDecoderManager &) = delete;

    void setServerName(const QString &name) { serverName = name; }
    void setChannelName(const QString &name) { channelName = name; }
    // Both names back to "default".
    void resetManager();

    // A frame is its 56-byte header and media data; null for less than 64 bytes.
    QImage DecodeSnapshot(const QByteArray &frame);
    std::optional<SnapshotInfo> DecodeSnapshotAndGetInfo(const QByteArray &frame);
    // Without a time text the frame's own time (UTC, whole seconds) names
    // the file. Nothing is saved when the frame gives no picture.
    void DecodeSnapshotAndSave(const QByteArray &frame, const std::optional<QString> &time = std::nullopt);

    QString folder() const { return dirPath; }
    // The results of the last save.
    QImage snapshot() const { return m_snapshot; }
    QByteArray savedImage() const { return saveImage; }
    QString savedDateTime() const { return dateTime; }
    QString savedFileName() const { return fileName; }
    QString savedFilePath() const { return saveFilePath; }

private:
    static constexpr qsizetype kMinimumFrameSize = 64;

    std::unique_ptr<DecoderWrapper> m_decoder;
    QString dirPath;
    QString serverName;
    QString channelName;
    QImage m_snapshot;
    QByteArray saveImage;
    QString dateTime;
    QString fileName;
    QString saveFilePath;
};
