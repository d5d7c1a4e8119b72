#pragma once

#include "service/dataservice/KLURLOpener.h"

#include <QString>
#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;

// The desktop side of the URL opener: shows a server page or share in the
// user's own application and, when the desktop could not open it (no
// application for its scheme, or one that did not start), says so in an
// alert over the program's window that names the address without its user
// name, password or query (a session id).
//
// Threads: main thread only (KLURLOpener::open brings every call there). The
// alert speaks for the window the page was asked from and is shown over it,
// so it goes with that window (the main window at logout) if it is not
// closed first; only with no window on screen is it alone. It goes when it
// is closed. An answer that comes once that window is gone (the desktop
// answers when the browser it started ends, maybe after a logout or as the
// program ends) is only logged.
class DesktopUrlOpener : public KLURLOpener {
public:
    // Hands the address over and answers, once, whether an application took it.
    using Launch = std::function<void(const QUrl &url, std::function<void(bool opened)> done)>;

    // `launch`: DesktopUrlLaunch when empty.
    explicit DesktopUrlOpener(Launch launch = {});

    void openURL(const QUrl &url) override;

    // The address as the alert names it: scheme, host, port and path.
    static QString shownAddress(const QUrl &url);
    // The alert for an address the desktop could not open, opened over
    // `window` (alone when null) and returned.
    static QMessageBox *tellNotOpened(const QUrl &url, QWidget *window);
    // The window such an alert speaks for: the active one (for an active
    // alert, sheet or popup, the window it belongs to), else the program's
    // window on screen; null when none is.
    static QWidget *windowSpokenFor();

private:
    Launch launch_;
};
