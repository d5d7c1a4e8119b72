// wp-probe: logs in to a recording server through the data service and
// prints the resulting records as JSON once the login chain is quiet.
#include "ProbeListener.h"
#include "ProbeOptions.h"
#include "RecordsJson.h"

#include "core/MainThread.h"
#include "dataservice/KLDataService.h"
#include "http/TlsTrustStore.h"
#include "records/KLNVRServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

// How long the service must have had nothing to do before the records count as complete.
constexpr qint64 kQuietMilliseconds = 1500;

// Turns the main event loop until `done` holds; false when the deadline passes first.
bool runUntil(const std::function<bool()> &done, const QElapsedTimer &clock, qint64 deadlineMs)
{
    while (!done()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        wp::MainThread::drain();
        QThread::msleep(5);
    }
    return true;
}

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    bool help = false;
    const std::optional<ProbeOptions> options = ProbeOptions::parse(QCoreApplication::arguments(), error, help);
    if (help) {
        std::fputs(ProbeOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options) {
        printError(QStringLiteral("wp-probe: %1 (see --help)").arg(error));
        return 64;
    }
    if (!options->pin.isEmpty())
        wp::TlsTrustStore::shared().pin(QStringLiteral("%1:%2").arg(options->host).arg(options->port), options->pin);

    KLDataService &service = KLDataService::sharedInstance();
    const auto listener = std::make_shared<ProbeListener>();
    service.addListener(listener);
    auto server = std::make_shared<KLNVRServer>(options->host, options->port, options->ssl);
    server->setUserName(options->user, options->password);
    service.addServer(server);

    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = qint64(options->timeoutSeconds * 1000.0);
    const bool answered = runUntil([&] { return listener->succeeded() || listener->error().has_value(); }, clock,
                                   deadline);
    int status = 0;
    if (!answered) {
        printError(QStringLiteral("wp-probe: no login result within %1 s").arg(options->timeoutSeconds));
        status = 2;
    } else if (const auto &failure = listener->error()) {
        printError(QStringLiteral("login failed: %1 %2: %3").arg(failure->domain).arg(failure->code)
                       .arg(failure->description));
        status = 1;
    } else {
        QElapsedTimer quiet;
        quiet.start();
        const bool settled = runUntil(
            [&] {
                if (service.pendingOperationCount() != 0)
                    quiet.restart();
                return quiet.elapsed() >= kQuietMilliseconds;
            },
            clock, deadline);
        if (!settled) {
            printError(QStringLiteral("wp-probe: the login chain was not quiet within %1 s").arg(options->timeoutSeconds));
            status = 2;
        } else {
            const QJsonDocument document(RecordsJson::server(server, service.logEventManager()));
            std::fputs(document.toJson(QJsonDocument::Indented).constData(), stdout);
        }
    }
    service.logoutAndUnregister(listener);
    return status;
}
