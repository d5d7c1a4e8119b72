#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wp::test {

// A PATH of one folder for the object's life, holding an xdg-open that notes
// each address it is given and ends with `exitCode`, saying first, as the
// real one does, which address it could not open; no xdg-open at all when
// `exitCode` is negative.
//
// A held one answers only once released, as the real one does when it
// starts the browser itself and waits for it: a program may end, or close
// the window that asked, before it has answered.
class StandInDesktop {
public:
    enum class Answer { AtOnce, WhenReleased };

    explicit StandInDesktop(int exitCode, Answer answer = Answer::AtOnce) : oldPath_(qgetenv("PATH"))
    {
        EXPECT_TRUE(folder_.isValid());
        if (exitCode >= 0) {
            // Held: it opens the release pipe before it notes the address, so
            // that one noted can be released; it reads a line to go on.
            QString hold;
            if (answer == Answer::WhenReleased) {
                EXPECT_EQ(::mkfifo(QFile::encodeName(releasePipe()).constData(), 0600), 0);
                hold = QStringLiteral("exec 3<>'%1'\n").arg(releasePipe());
            }
            QFile script(folder_.filePath(QStringLiteral("xdg-open")));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\n%3echo \"$1\" >> '%1'\n%4"
                                        "[ %2 -eq 0 ] || echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                        "exit %2\n")
                             .arg(calledFile(), QString::number(exitCode), hold,
                                  hold.isEmpty() ? QString()
                                                 : QStringLiteral("read go <&3\necho \"$1\" >> '%1'\n")
                                                       .arg(answeredFile()))
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder_.path()));
    }
    ~StandInDesktop()
    {
        // None may wait on in a folder that is gone.
        release();
        qputenv("PATH", oldPath_);
    }
    StandInDesktop(const StandInDesktop &) = delete;
    StandInDesktop &operator=(const StandInDesktop &) = delete;

    // The addresses xdg-open was given, in order.
    QStringList called() const { return lines(calledFile()); }
    // The addresses a held xdg-open answered for once released, in order.
    QStringList answered() const { return lines(answeredFile()); }

    // Lets every held xdg-open that has noted its address answer; false when
    // none is running to be released (none held, or killed).
    bool release() const
    {
        const int pipe = ::open(QFile::encodeName(releasePipe()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (pipe < 0)
            return false;
        const QByteArray go(called().size() - answered().size(), '\n');
        const bool written = ::write(pipe, go.constData(), std::size_t(go.size())) == go.size();
        ::close(pipe);
        return written;
    }

private:
    static QStringList lines(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString calledFile() const { return folder_.filePath(QStringLiteral("called")); }
    QString answeredFile() const { return folder_.filePath(QStringLiteral("answered")); }
    QString releasePipe() const { return folder_.filePath(QStringLiteral("release")); }

    QTemporaryDir folder_;
    const QByteArray oldPath_;
};

} // namespace wp::test
