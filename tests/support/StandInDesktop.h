#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wp::test {

// A PATH of one folder for the object's life, holding an xdg-open that notes
// each address it is given and ends with `exitCode`, saying first, as the
// real one does, which address it could not open; no xdg-open at all when
// `exitCode` is negative.
class StandInDesktop {
public:
    explicit StandInDesktop(int exitCode) : oldPath_(qgetenv("PATH"))
    {
        EXPECT_TRUE(folder_.isValid());
        if (exitCode >= 0) {
            QFile script(folder_.filePath(QStringLiteral("xdg-open")));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n"
                                        "[ %2 -eq 0 ] || echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                        "exit %2\n")
                             .arg(calledFile(), QString::number(exitCode))
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder_.path()));
    }
    ~StandInDesktop() { qputenv("PATH", oldPath_); }
    StandInDesktop(const StandInDesktop &) = delete;
    StandInDesktop &operator=(const StandInDesktop &) = delete;

    // The addresses xdg-open was given, in order.
    QStringList called() const
    {
        QFile file(calledFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString calledFile() const { return folder_.filePath(QStringLiteral("called")); }

    QTemporaryDir folder_;
    const QByteArray oldPath_;
};

} // namespace wp::test
