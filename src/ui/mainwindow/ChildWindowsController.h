#pragma once

#include "ui/instantplayback/InstantWindowCloseDelegate.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class KLInstantPlaybackWindowController;
class KLNVRChannel;
class KLNVRIPCAMHomePageWindowController;
class KLNVRServer;
class KLSnaphotWindowController;
class QImage;
class QWidget;

// The child windows the main window's tiles open (instant playback,
// snapshot, camera home page): one controller per open window, held until
// its window reports that it is done, and the main window's pointer blocked
// while any window that asks for it ("setWindowIgnoresMouseEventsTrue") is
// open.
//
// Threads: main thread only; the child windows report from the event loop
// and the notification centre delivers there. Owned by the main window's
// controller, which outlives it together with the main window and its main
// view. It owns the child windows' controllers: they open beside the main
// window, under its parent window, and close when this goes.
class ChildWindowsController : public InstantWindowCloseDelegate {
public:
    // `mainView` is the main window's content, which ignores the pointer
    // while a blocking window is open.
    ChildWindowsController(QWidget *mainWindow, QWidget *mainView);
    ~ChildWindowsController() override;
    ChildWindowsController(const ChildWindowsController &) = delete;
    ChildWindowsController &operator=(const ChildWindowsController &) = delete;

    void popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server, const std::shared_ptr<KLNVRChannel> &channel);
    void popupSnapshotWindow(const QImage &picture);
    void popupIPCAMHomePageWindow(const QString &url);

    // The child windows open now, by kind.
    std::size_t openChildWindows(qint64 windowKind) const;
    bool windowIgnoresMouseEvents() const;

    // InstantWindowCloseDelegate: the child window of `controller` is done.
    void closeAndRelease() override;
    void closeAndRelease(qint64 windowKind, QObject &controller) override;

private:
    void setWindowIgnoresMouseEvents(bool ignore);
    // Gives a child window its delegate and shows it in front, above the main window.
    template <class Controller>
    void showChildWindow(Controller &controller);

    QWidget *const mainWindow_;
    QWidget *const mainView_;
    std::vector<std::unique_ptr<KLInstantPlaybackWindowController>> instantPBwinController_;
    std::vector<std::unique_ptr<KLSnaphotWindowController>> snapshotwinController_;
    std::vector<std::unique_ptr<KLNVRIPCAMHomePageWindowController>> ipcamHomePageView_;
    int mouseBlockers_ = 0;
};
