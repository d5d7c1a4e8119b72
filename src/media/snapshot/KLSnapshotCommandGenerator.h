#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The seek times of one thumbnail pass: `count` times evenly spaced over the
// range, the first one step after its start, as local "yyyyMMddHHmmss" texts.
// Taking a time also names its thumbnail file.
class KLSnapshotCommandGenerator {
public:
    KLSnapshotCommandGenerator(const QString &serverIP, std::int64_t port, std::uint64_t chIdx, int needSnapshotCount,
                               const QDateTime &fromTime, const QDateTime &toTime);

    void generatorBySession(const QString &session) { mSavedSession = session; }
    // The next time, none when all have been taken.
    std::optional<QString> getSeekgTimeStamp();
    // The next time as a seek query of the kept session.
    std::optional<QString> getSeekgCommand();

    // The thumbnail file name of the last time taken; empty before the first.
    QString getFileName() const { return fileName; }
    QString serverIP() const { return mServerIP; }
    std::int64_t serverPort() const { return mServerPort; }
    QString savedSession() const { return mSavedSession; }
    void setSavedSession(const QString &session) { mSavedSession = session; }
    // The times still to visit.
    QStringList remainingTimeStamps() const { return mArrayTimestamps; }

private:
    QString mServerIP;
    std::int64_t mServerPort = 0;
    std::uint64_t mChIdx = 0;
    QStringList mArrayTimestamps;
    QString mSavedSession;
    QString fileName;
};
