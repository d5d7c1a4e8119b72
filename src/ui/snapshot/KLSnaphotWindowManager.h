#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class SnapshotSavePanel;

// Holds the picture of a snapshot window and its JPEG file contents (highest
// quality, made when the manager is created), and saves them where the user
// chooses: under the typed name with ".jpg" added, or as typed when the name
// ends in a picture suffix, in that format (SnapshotFileName). The same
// picture can be saved any number of times.
// Main thread only: the save dialog runs modally there.
class KLSnaphotWindowManager {
public:
    // Seconds since 1970.
    using Clock = std::function<qint64()>;

    // `panel`: the save dialog (the platform's file dialog when null);
    // `clock`: the time the proposed name is made of (the system's when empty).
    explicit KLSnaphotWindowManager(const QImage &image, std::unique_ptr<SnapshotSavePanel> panel = nullptr,
                                    Clock clock = {});
    ~KLSnaphotWindowManager();
    KLSnaphotWindowManager(const KLSnaphotWindowManager &) = delete;
    KLSnaphotWindowManager &operator=(const KLSnaphotWindowManager &) = delete;

    // Asks where to save and writes the file atomically there: true when it
    // was written. A cancelled dialog is only logged; a failed write is
    // logged and its reason kept in saveError().
    bool saveImageToFile();
    // Why the last save that was not cancelled failed; empty otherwise.
    QString saveError() const { return saveError_; }

    QImage snapshot() const { return snapshot_; }
    void setSnapshot(const QImage &image) { snapshot_ = image; }
    QByteArray saveImage() const { return saveImage_; }
    void setSaveImage(const QByteArray &data) { saveImage_ = data; }
    QString fileName() const { return fileName_; }
    QString dirPath() const { return dirPath_; }
    QString saveFilePath() const { return saveFilePath_; }

    // "Snapshot-" and the whole seconds since 1970 (no 32-bit wrap).
    static QString proposedFileName(qint64 unixTime);
    // The picture as a JPEG file at the highest quality; empty for no picture.
    static QByteArray jpegData(const QImage &image);

private:
    // The picture as a file of that format ("jpg" at the highest quality, "png").
    static QByteArray imageData(const QImage &image, const QByteArray &format);

    QImage snapshot_;
    QByteArray saveImage_;
    QString fileName_;
    QString dirPath_;
    QString saveFilePath_;
    QString saveError_;
    std::unique_ptr<SnapshotSavePanel> panel_;
    Clock clock_;
};
