#include "ui/snapshot/KLSnaphotWindowManager.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/snapshot/QtSnapshotSavePanel.h"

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
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(100);
    // JPEG has no alpha: a picture with one is flattened first.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image))
        return {};
    return data;
}

bool KLSnaphotWindowManager::saveImageToFile()
{
    const auto choice = panel_->runModal(proposedFileName(clock_()));
    if (!choice) {
        KLLogDebug(wpUi(), QStringLiteral("[Save image] Cancel process"));
        return false;
    }
    fileName_ = choice->fileName;
    dirPath_ = choice->directoryPath;
    saveFilePath_ = QStringLiteral("%1/%2.jpg").arg(dirPath_, fileName_);

    QSaveFile file(saveFilePath_);
    QString error;
    if (saveImage_.isEmpty())
        error = QStringLiteral("there is no picture to save");
    else if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(saveImage_) != saveImage_.size() || !file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        KLLogWarning(wpUi(), QStringLiteral("[Save image] FAIL"));
        KLLogWarning(wpUi(), error);
        return false;
    }
    KLLogDebug(wpUi(), QStringLiteral("[Save image] success"));
    return true;
}
