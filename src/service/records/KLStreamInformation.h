#pragma once

#include "service/records/GuardedProperty.h"

#include <QString>

#include <mutex>

// One stream a channel's camera offers.
class KLStreamInformation {
public:
    explicit KLStreamInformation(qint64 streamId);
    KLStreamInformation(const KLStreamInformation &) = delete;
    KLStreamInformation &operator=(const KLStreamInformation &) = delete;

    qint64 mStreamId() const { return mStreamId_; }
    // Stores the codec index of the server's codec tag.
    void setFCC(const QString &codecName);

    // Index of the codec tag in the codec-name table, ignoring case; 6 when unknown.
    static int getFourcCodeUsingCodecName(const QString &codecName);
    // Display name of a codec index; "Other" outside the table.
    static QString fourcccodeName(int index);
    static QString stringDisplayResolution(int index);

private:
    mutable std::mutex mLock;
    const qint64 mStreamId_;

    KL_GUARDED_READONLY(int, mFCC) = 0;
    KL_GUARDED_PROPERTY(int, mResolution, setMResolution) = 0;
};
