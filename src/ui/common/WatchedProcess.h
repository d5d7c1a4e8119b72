#pragma once

#include <QObject>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;

// A program run off the terminal (its standard input, output and error on
// the null device) and watched until it ends. Unlike QProcess it never
// kills: destroyed while the program runs (the application ending), it lets
// it run on, unwatched and unanswered.
//
// Threads: made, started and destroyed on one thread, whose event loop
// watches the program; `ended` comes there.
class WatchedProcess : public QObject {
    Q_OBJECT
public:
    explicit WatchedProcess(QObject *parent = nullptr);
    ~WatchedProcess() override;
    WatchedProcess(const WatchedProcess &) = delete;
    WatchedProcess &operator=(const WatchedProcess &) = delete;

    // Runs `program` once; false when it did not start. One started but not
    // watchable here is let go at once: `ended` never comes.
    bool start(const QString &program, const QStringList &arguments);

signals:
    // The program ended, once; `succeeded` when it exited with status 0.
    void ended(bool succeeded);

private:
    void reap();

    pid_t pid_ = 0;
    int pidfd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
