#pragma once

#include "ui/instantplayback/InstantWindowCloseDelegate.h"
#include "ui/snapshot/KLSnaphotWindowManager.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

class QPushButton;
class QWidget;
class StretchedImageView;

// The snapshot window: the picture a tile showed when the user asked, with
// Save As (any number of times, through the manager; a save that fails is
// told in an alert naming the file) and Cancel. Closing the window, by Cancel
// or its close control, reports closeAndRelease 1.
//
// Threads: main thread only. The controller owns its window and manager; the
// close delegate is not owned. The window is made, and laid out, the first
// time window() is asked for.
class KLSnaphotWindowController : public QObject {
    Q_OBJECT
public:
    // The content size of the window.
    static constexpr int kWindowWidth = 640;
    static constexpr int kWindowHeight = 474;

    // `parentWindow`: the program's invisible parent window, which the window
    // is a child of; `manager`: made from the picture when null.
    explicit KLSnaphotWindowController(const QImage &image, QWidget *parentWindow = nullptr,
                                       std::unique_ptr<KLSnaphotWindowManager> manager = nullptr);
    ~KLSnaphotWindowController() override;

    QWidget *window();
    InstantWindowCloseDelegate *delegate() const { return delegate_; }
    void setDelegate(InstantWindowCloseDelegate *delegate) { delegate_ = delegate; }
    KLSnaphotWindowManager &ssManager() const { return *ssManager_; }
    QImage snapshotImage() const { return snapshotImage_; }

    bool saveImageToFile();
    void saveasBtnClicked();
    void cancelBtnClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void windowWillClose();
    void tellSaveFailed();

    const QImage snapshotImage_;
    std::unique_ptr<KLSnaphotWindowManager> ssManager_;
    InstantWindowCloseDelegate *delegate_ = nullptr;
    QPointer<QWidget> parentWindow_;
    QPointer<QWidget> window_;
    bool closed_ = false;
    QWidget *mainView = nullptr;
    StretchedImageView *m_ssView = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QPushButton *m_saveasBtn = nullptr;
};
