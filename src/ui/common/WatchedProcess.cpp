#include "ui/common/WatchedProcess.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"

#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

extern char **environ;

namespace {

// What posix_spawn is told, released however the start ends.
class SpawnSettings {
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&files_);
        posix_spawn_file_actions_addopen(&files_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&files_, STDOUT_FILENO, STDERR_FILENO);
        // As started from a shell: none of the signals this program blocks
        // or ignores for itself stays blocked or ignored.
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&files_);
    }
    SpawnSettings(const SpawnSettings &) = delete;
    SpawnSettings &operator=(const SpawnSettings &) = delete;

    const posix_spawn_file_actions_t *files() const { return &files_; }
    const posix_spawnattr_t *attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t files_;
    posix_spawnattr_t attributes_;
};

} // namespace

WatchedProcess::WatchedProcess(QObject *parent) : QObject(parent) {}

WatchedProcess::~WatchedProcess()
{
    // Letting go of the handle neither signals the program nor waits for it.
    delete notifier_;
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

bool WatchedProcess::start(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const SpawnSettings settings;
    const int failed = ::posix_spawn(&pid_, argv.front(), settings.files(), settings.attributes(), argv.data(), environ);
    if (failed != 0) {
        KLLogWarning(wpUi(), QStringLiteral("[Desktop] %1 did not start: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(failed))));
        return false;
    }
    // The handle keeps the process id from being reused until it is reaped
    // here, and tells its end to the event loop. Through syscall: the C
    // library's declaration of pidfd_open lacks C linkage in some versions.
    pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        KLLogWarning(wpUi(), QStringLiteral("[Desktop] %1 runs on unwatched: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(errno))));
        return true;
    }
    notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WatchedProcess::reap);
    return true;
}

void WatchedProcess::reap()
{
    notifier_->setEnabled(false);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, WNOHANG) == pid_;
    ::close(std::exchange(pidfd_, -1));
    emit ended(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
