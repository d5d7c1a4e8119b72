#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace wp::test {

// Leaves "previous export" at `path`, as an earlier export would have.
inline void writePreviousExport(const QString &path)
{
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous export");
}

// The bytes of the file at `path`, none when there is no file.
inline QByteArray exportFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace wp::test
