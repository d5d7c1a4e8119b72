/*
 * Helpers for child-window tests that stand in for the main window, its log and its notification
 * centre, and that check pictures and the simulator's camera announcements. CloseRecorder receives
 * the child windows' close reports. LogCapture and MouseBlockingNotices collect what is logged or
 * posted only while they are alive, so a test scopes them around the steps it checks. The picture,
 * screenshot and param.cgi helpers are free functions with no shared state beyond LogCapture's
 * static list.
 */
#pragma once

#include "NvrSim.h"
#include "service/core/KLLog.h"
#include "service/dataservice/KLNotificationCenter.h"
#include "ui/instantplayback/InstantWindowCloseDelegate.h"

#include <QDir>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <httplib.h>

#include <mutex>
#include <utility>
#include <vector>

namespace wp::test {

// The main window's side of the child windows: records each report and
// releases the controller it names, as the main window does.
class CloseRecorder : public InstantWindowCloseDelegate {
public:
    struct Report {
        qint64 kind;
        QObject *controller;
    };

    // This overload names no controller, so it only counts and releases nothing.
    void closeAndRelease() override { ++bareCalls; }
    void closeAndRelease(qint64 windowKind, QObject &controller) override
    {
        // The report is stored before deleteLater, and the stored pointer is only good for
        // identity checks once the event loop has run the deferred deletion.
        reports.push_back({windowKind, &controller});
        controller.deleteLater();
    }

    std::vector<Report> reports;
    int bareCalls = 0;
};

// The process log while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // Lines left by an earlier capture are cleared before the sink is installed, so all()
        // shows only lines logged since this capture began.
        std::lock_guard guard(lock());
        lines().clear();
        KLSetLogSink(&LogCapture::add);
    }
    ~LogCapture() { KLSetLogSink(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList all() const
    {
        std::lock_guard guard(lock());
        return lines();
    }
    // Matches a whole line exactly, not a substring.
    bool has(const QString &line) const { return all().contains(line); }

private:
    // Static so that its address can serve as the log sink; the lock keeps it from racing readers
    // calling all().
    static void add(const QString &line)
    {
        std::lock_guard guard(lock());
        lines() << line;
    }
    static std::mutex &lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
};

// The mouse-blocking notifications posted while it lives, in order.
class MouseBlockingNotices {
public:
    MouseBlockingNotices()
    {
        for (const char *name : {"setWindowIgnoresMouseEventsTrue", "setWindowIgnoresMouseEventsFalse"}) {
            const QString notice = QString::fromLatin1(name);
            KLNotificationCenter::defaultCenter().addObserver(this, notice, [this, notice] { seen << notice; });
        }
    }
    ~MouseBlockingNotices() { KLNotificationCenter::defaultCenter().removeObserver(this); }
    MouseBlockingNotices(const MouseBlockingNotices &) = delete;
    MouseBlockingNotices &operator=(const MouseBlockingNotices &) = delete;

    QStringList seen;
};

// A picture of four coloured quarters, so that a stretched or flipped copy shows.
inline QImage quarteredPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // Each pixel takes one of four values by which half it lies in: for a 5 by 3 picture, width /
    // 2 is 2, so columns 2 to 4 and rows 1 to 2 form the right and bottom parts.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, x < width / 2 ? (y < height / 2 ? 0xffe5484d : 0xff2d8cf0)
                                                 : (y < height / 2 ? 0xff30a46c : 0xfff5a524));
    return picture;
}

// Saves a window's picture under the build's screenshot folder.
inline bool saveScreenshot(QWidget *window, const QString &name)
{
    // The mkpath result is ignored; a missing folder shows only as save returning false.
    QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR));
    return window->grab().save(QStringLiteral(WP_SCREENSHOT_DIR "/%1.png").arg(name));
}

// The address and port param.cgi announces for a slot.
inline std::pair<QString, int> announcedCamera(const NvrSim &sim, int slot, const char *user = "admin",
                                               const char *password = "admin-pass")
{
    httplib::Client client("127.0.0.1", sim.httpPort());
    client.set_basic_auth(user, password);
    const auto reply =
        client.Get("/cgi-bin/param.cgi?action=list&group=Channel.Connection&channel_id=" + std::to_string(slot));
    // A failed request leaves the body empty, so the match fails and the result is an empty
    // address with port 0.
    const QString body = reply ? QString::fromStdString(reply->body) : QString();
    // The port must directly follow the address tag, with nothing between them.
    static const QRegularExpression address(QStringLiteral("<ipaddress>([^<]*)</ipaddress><port>([0-9]+)</port>"));
    const auto match = address.match(body);
    return {match.captured(1), match.captured(2).toInt()};
}

} // namespace wp::test
