#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

// How the child windows (instant playback, snapshot, camera home page) tell
// the main window that they are finished.
//
// Threads: main thread only, from the event loop: never from inside the
// controller's own handlers, so the receiver may release the controller in
// the call (deleteLater() or delete). A window does not own its delegate.
class InstantWindowCloseDelegate {
public:
    // The kinds closeAndRelease(windowKind, ...) names.
    static constexpr qint64 kInstantPlaybackWindow = 0;
    static constexpr qint64 kSnapshotWindow = 1;
    static constexpr qint64 kCameraHomePageWindow = 2;

    virtual ~InstantWindowCloseDelegate() = default;

    // Releases the instant-playback window controller; no window sends it.
    virtual void closeAndRelease() = 0;
    // The window of `controller` has closed and nothing of it is left open on
    // the server: detach and release exactly that controller.
    virtual void closeAndRelease(qint64 windowKind, QObject &controller) { (void)windowKind, (void)controller; }

protected:
    InstantWindowCloseDelegate() = default;
    InstantWindowCloseDelegate(const InstantWindowCloseDelegate &) = default;
    InstantWindowCloseDelegate &operator=(const InstantWindowCloseDelegate &) = default;
};

namespace wp::ui {

// Tells the controller's close delegate (read when the call runs) that its
// window is finished, once the events of the moment have run; nothing
// happens when the controller is gone by then.
template <class Controller>
void postCloseAndRelease(Controller &controller, qint64 windowKind)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = QPointer<Controller>(&controller), windowKind] {
            if (guard && guard->delegate())
                guard->delegate()->closeAndRelease(windowKind, *guard);
        },
        Qt::QueuedConnection);
}

} // namespace wp::ui
