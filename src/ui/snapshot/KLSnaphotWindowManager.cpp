/*
 * Encodes the picture to JPEG once at construction, then on each save asks the panel for a place,
 * derives the file and its format from the typed name, and writes through QSaveFile. The name,
 * folder, path and error of the last save stay readable, so the controller's alert can name the
 * file. The stored JPEG bytes are reused for .jpg targets; PNG is encoded from the image at save
 * time.
 */
#include "ui/snapshot/KLSnaphotWindowManager.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/snapshot/QtSnapshotSavePanel.h"
#include "ui/snapshot/SnapshotFileName.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QSaveFile>

KLSnaphotWindowManager::KLSnaphotWindowManager(const QImage &image, std::unique_ptr<SnapshotSavePanel> panel,
                                               Clock clock)
    : snapshot_(image)
    , saveImage_(jpegData(image))
    , panel_(panel ? std::move(panel) : std::make_unique<QtSnapshotSavePanel>(nullptr))
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentSecsSinceEpoch(); }))
{
}

KLSnaphotWindowManager::~KLSnaphotWindowManager() = default;

QString KLSnaphotWindowManager::proposedFileName(qint64 unixTime)
{
    return QStringLiteral("Snapshot-%1").arg(unixTime);
}

QByteArray KLSnaphotWindowManager::jpegData(const QImage &image)
{
    return imageData(image, "jpg");
}

QByteArray KLSnaphotWindowManager::imageData(const QImage &image, const QByteArray &format)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality 100 applies only to JPEG; PNG is written lossless either way.
    if (format == "jpg")
        writer.setQuality(100);
    // JPEG has no alpha: a picture with one is flattened first.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image))
        return {};
    return data;
}

bool KLSnaphotWindowManager::saveImageToFile()
{
    // Cleared first so a cancelled dialog reports no error left from an earlier save.
    saveError_.clear();
    const auto choice = panel_->runModal(proposedFileName(clock_()));
    if (!choice) {
        KLLogDebug(wpUi(), QStringLiteral("[Save image] Cancel process"));
        return false;
    }
    fileName_ = choice->fileName;
    dirPath_ = choice->directoryPath;
    // Typed "shot" becomes "<folder>/shot.jpg"; typed "shot.PNG" stays as typed and is written as
    // PNG.
    saveFilePath_ = QStringLiteral("%1/%2").arg(dirPath_, SnapshotFileName::fileToWrite(fileName_));

    const QByteArray format = SnapshotFileName::formatOf(saveFilePath_);
    const QByteArray data = format == "jpg" ? saveImage_ : imageData(snapshot_, format);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(saveFilePath_);
    if (data.isEmpty())
        saveError_ = QStringLiteral("there is no picture to save");
    else if (!file.open(QIODevice::WriteOnly))
        saveError_ = file.errorString();
    else if (file.write(data) != data.size() || !file.commit())
        saveError_ = file.errorString();
    if (!saveError_.isEmpty()) {
        KLLogWarning(wpUi(), QStringLiteral("[Save image] FAIL"));
        KLLogWarning(wpUi(), QStringLiteral("[Save image] %1").arg(saveError_));
        return false;
    }
    KLLogDebug(wpUi(), QStringLiteral("[Save image] success"));
    return true;
}
