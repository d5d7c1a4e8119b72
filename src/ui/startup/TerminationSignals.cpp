/*
 * Turns SIGTERM and SIGINT into work on the event loop. The handler writes one byte into a
 * nonblocking socket pair. A QSocketNotifier on the other end wakes signalArrived on the main
 * thread, which drains the bytes, sets the request flag once and runs the terminate callback. The
 * constructor installs the handlers and keeps the previous ones; the destructor restores them and
 * closes the pair.
 */
#include "ui/startup/TerminationSignals.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket pair's ends: the handler writes, the event loop reads.
int g_sockets[2] = {-1, -1};
// Set by signalArrived, cleared by the constructor and destructor, read through requested().
std::atomic<bool> g_requested{false};
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};

extern "C" void onTerminationSignal(int)
{
    // Only what is safe in a signal handler.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> terminate, QObject *parent)
    : QObject(parent), terminate_(std::move(terminate))
{
    g_requested = false;
    // Nonblocking, so the handler never stalls when many signals fill the buffer. On failure
    // notifier_ stays null, no handler is installed, and the destructor does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_sockets) != 0) {
        KLLogWarning(wpUi(), QStringLiteral("[Termination] no socket pair: signals end the program at once"));
        return;
    }
    notifier_ = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::signalArrived);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &g_previousTerm);
    sigaction(SIGINT, &action, &g_previousInt);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // The handlers go back before the sockets close, so a late signal cannot write to a closed
    // descriptor.
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    sigaction(SIGINT, &g_previousInt, nullptr);
    delete notifier_;
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    g_sockets[0] = g_sockets[1] = -1;
    g_requested = false;
}

bool TerminationSignals::requested()
{
    return g_requested;
}

void TerminationSignals::closeEveryWindow()
{
    // Closing may delete windows later, never at once: the list stays good.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->close();
}

void TerminationSignals::signalArrived()
{
    char bytes[16];
    // Drains every pending byte, so a burst of signals is handled in one pass; the loop ends when
    // the nonblocking read finds nothing left.
    while (::read(g_sockets[1], bytes, sizeof bytes) > 0) {
    }
    // A second signal while the first is carried out changes nothing.
    if (g_requested.exchange(true))
        return;
    KLLogInfo(wpUi(), QStringLiteral("[Termination] ending: closing the windows"));
    if (terminate_)
        terminate_();
}
