/*
 * Runs the login every command begins with and the polling loop that all waiting goes through. The
 * constructor starts the command's clock, so runUntil's time-out counts from construction, with
 * login included. runUntilCleanedUp and runFor each use a fresh clock. Each turn processes Qt
 * events, calls wp::MainThread::drain and sleeps briefly; ProbeListener's state is read between
 * turns. The destructor logs out and unregisters the listener.
 */
#include "ProbeSession.h"

#include "ProbeListener.h"

#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"
#include "service/http/TlsTrustStore.h"
#include "service/records/KLNVRServer.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

// How long the service must have had nothing to do before the records count as complete.
constexpr qint64 kQuietMilliseconds = 1500;
// How long the clean-up of a command may take beyond the time-out.
constexpr qint64 kCleanUpMilliseconds = 5000;

// What to do about a login refused over the server's certificate.
void printCertificateAdvice(const KLError &failure)
{
    // A failure without a fingerprint gets no advice.
    if (failure.certificateFingerprint.isEmpty())
        return;
    ProbeSession::printError(
        QStringLiteral("The server's certificate has the SHA-256 fingerprint %1.").arg(failure.certificateFingerprint));
    // The mismatch code gets the warning about a replaced certificate; any other code gets the
    // plain advice to trust it.
    if (failure.code == KLOperationErrorCertificateMismatch)
        ProbeSession::printError(QStringLiteral("It is not the certificate pinned with --pin. Only if the server's "
                                                "certificate was replaced on purpose, pin the new one:"));
    else
        ProbeSession::printError(QStringLiteral("If you know it to be the server's own certificate, trust it by adding:"));
    ProbeSession::printError(QStringLiteral("  --pin %1").arg(failure.certificateFingerprint));
}

} // namespace

ProbeSession::ProbeSession(const ProbeOptions &options)
    : mOptions(options), mListener(std::make_shared<ProbeListener>())
{
    mClock.start();
}

ProbeSession::~ProbeSession()
{
    KLDataService::sharedInstance().logoutAndUnregister(mListener);
}

void ProbeSession::printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool ProbeSession::runUntil(const std::function<bool()> &done)
{
    // A --timeout of 2.5 gives a limit of 2500 ms, measured from construction.
    return turnUntil(done, mClock, qint64(mOptions.timeoutSeconds * 1000.0));
}

bool ProbeSession::runUntilCleanedUp(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    return turnUntil(done, clock, kCleanUpMilliseconds);
}

bool ProbeSession::turnUntil(const std::function<bool()> &done, const QElapsedTimer &clock, qint64 limit)
{
    // done is checked before the clock, so a condition that already holds returns true even past
    // the limit.
    while (!done()) {
        if (clock.elapsed() > limit)
            return false;
        // Events are processed for at most 20 ms, then a 5 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        wp::MainThread::drain();
        QThread::msleep(5);
    }
    return true;
}

void ProbeSession::runFor(qint64 milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The predicate never holds, so this always runs the full span; the false result is dropped.
    turnUntil([] { return false; }, timer, milliseconds);
}

bool ProbeSession::waitUntilQuiet(bool recordingLists)
{
    const KLDataService &service = KLDataService::sharedInstance();
    QElapsedTimer quiet;
    quiet.start();
    return runUntil([&] {
        // Any activity restarts the quiet timer, so success needs 1500 ms of continuous quiet. If
        // the service is busy until 10 s, this returns at about 11.5 s, provided the time-out has
        // not passed.
        if (!service.isQuiet() || (recordingLists && service.pendingRecordingListCount() != 0))
            quiet.restart();
        return quiet.elapsed() >= kQuietMilliseconds;
    });
}

int ProbeSession::login()
{
    // The pin is keyed by host and port joined with a colon.
    if (!mOptions.pin.isEmpty())
        wp::TlsTrustStore::shared().pin(QStringLiteral("%1:%2").arg(mOptions.host).arg(mOptions.port), mOptions.pin);

    KLDataService &service = KLDataService::sharedInstance();
    service.addListener(mListener);
    mServer = std::make_shared<KLNVRServer>(mOptions.host, mOptions.port, mOptions.ssl);
    mServer->setUserName(mOptions.user, mOptions.password);
    service.addServer(mServer);

    // Either outcome ends the wait; neither within the time-out gives exit status 2.
    if (!runUntil([&] { return mListener->succeeded() || mListener->error().has_value(); })) {
        printError(QStringLiteral("wp-probe: no login result within %1 s").arg(mOptions.timeoutSeconds));
        return 2;
    }
    if (const auto &failure = mListener->error()) {
        printError(QStringLiteral("login failed: %1 %2: %3").arg(failure->domain).arg(failure->code)
                       .arg(failure->description));
        printCertificateAdvice(*failure);
        return 1;
    }
    // After a successful login the follow-up queries must settle, so commands read stored records.
    if (!waitUntilQuiet(false)) {
        printError(QStringLiteral("wp-probe: the login chain was not quiet within %1 s").arg(mOptions.timeoutSeconds));
        return 2;
    }
    return 0;
}
