/*
 * Holds one camera slot's settings, streams, presets and recording indexes behind one mutex that
 * every accessor takes. Writers build their new values before locking and swap them in, so
 * replaced values are released after the lock is given up. addRecFilesName fills the day-keyed
 * file indexes one listed directory at a time, and getRecFileNameFromTime reads them back in text
 * order. Edge spans carry a request generation that decides how each answer is taken.
 */
#include "service/records/KLNVRChannel.h"

#include "service/core/KLLog.h"
#include "service/core/ServiceLog.h"
#include "service/records/KLEdgeRecordingTimeData.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"
#include "service/util/KLRecFileName.h"

#include <algorithm>
#include <utility>

namespace {
const QString kNoCameraId = QStringLiteral("0000000000000000");
const QString kEmpty = QString::fromLatin1("");
} // namespace

KLNVRChannel::KLNVRChannel(const QString &name, qint64 sortOrder, const std::shared_ptr<KLNVRServer> &server)
    : mSortOrder_(sortOrder)
    , mServer_(server)
    , mChannelName_(name)
    , mBrand_(kEmpty)
    , mUMSID_(kEmpty)
    , mIPAddress_(kEmpty)
    , mWanIPAddress_(kEmpty)
    , mUserName_(kEmpty)
    , mPassword_(kEmpty)
    , mCapability_(std::make_shared<KLNVRChannelCapability>())
{
}

bool KLNVRChannel::isSettingAble() const
{
    // All three fields are read under one lock, so the answer comes from one state of the channel.
    std::lock_guard guard(mLock);
    return !mUMSID_.isEmpty() && mUMSID_ != kNoCameraId && !mIPAddress_.isEmpty();
}

bool KLNVRChannel::hasMultiStream() const
{
    std::lock_guard guard(mLock);
    return mArrayStreamInfo_.size() > 1;
}

void KLNVRChannel::resetChannelInfo()
{
    // The fresh values are swapped in so that the old ones are released after
    // the lock is given up.
    QString brand = kEmpty, umsid = kEmpty, address = kEmpty, wanAddress = kEmpty, user = kEmpty,
            password = kEmpty, name = kEmpty;
    auto capability = std::make_shared<KLNVRChannelCapability>();
    RecFileIndex recFiles;
    QList<std::shared_ptr<KLStreamInformation>> streams;
    QStringList presets;
    std::lock_guard guard(mLock);
    std::swap(mBrand_, brand);
    std::swap(mUMSID_, umsid);
    std::swap(mIPAddress_, address);
    std::swap(mWanIPAddress_, wanAddress);
    std::swap(mUserName_, user);
    std::swap(mPassword_, password);
    std::swap(mChannelName_, name);
    std::swap(mCapability_, capability);
    std::swap(mDictionaryRecFiles_, recFiles);
    std::swap(mArrayStreamInfo_, streams);
    std::swap(mArrayPreset_, presets);
}

QList<std::shared_ptr<KLStreamInformation>> KLNVRChannel::mArrayStreamInfo() const
{
    std::lock_guard guard(mLock);
    return kl_record::ownCopy(mArrayStreamInfo_);
}

void KLNVRChannel::replaceStreamInfo(const QList<std::shared_ptr<KLStreamInformation>> &newStreams)
{
    // The copy is made before locking, and the old list leaves through `streams` after the guard
    // is destroyed.
    QList<std::shared_ptr<KLStreamInformation>> streams = kl_record::ownCopy(newStreams);
    std::lock_guard guard(mLock);
    std::swap(mArrayStreamInfo_, streams);
}

QStringList KLNVRChannel::mArrayPreset() const
{
    std::lock_guard guard(mLock);
    return kl_record::ownCopy(mArrayPreset_);
}

void KLNVRChannel::setPresetArray(const QStringList &newPresets)
{
    QStringList presets = kl_record::ownCopy(newPresets);
    std::lock_guard guard(mLock);
    std::swap(mArrayPreset_, presets);
}

void KLNVRChannel::addRecFilesName(const QStringList &names, const QString &path, const QString &dayKey, bool isAlarm)
{
    // Example: path "a" with names "x" and "y" gives the entries "a/x" and "a/y". An earlier "a/x"
    // or "a/z" in that day is removed, while "a/b/x" stays because it has another slash past the
    // prefix.
    const QString prefix = path + QLatin1Char('/');
    QStringList entries;
    entries.reserve(names.size());
    for (const QString &name : names)
        entries.append(prefix + name);

    QStringList replaced; // released outside the lock
    std::lock_guard guard(mLock);
    QStringList &day = (isAlarm ? mDictionaryAlarmRecFiles_ : mDictionaryRecFiles_)[dayKey];
    // Copying the day list makes the removal below detach it, so the old storage belongs to
    // `replaced` and is freed after the guard.
    replaced = day;
    day.removeIf([&prefix](const QString &entry) {
        return entry.startsWith(prefix) && entry.indexOf(QLatin1Char('/'), prefix.size()) < 0;
    });
    day.append(entries);
}

QStringList KLNVRChannel::getRecFileNameFromTime(const QDateTime &time, bool usingAlarm) const
{
    QStringList entries;
    {
        std::lock_guard guard(mLock);
        for (const QStringList &day : usingAlarm ? mDictionaryAlarmRecFiles_ : mDictionaryRecFiles_)
            entries.append(QStringList(day.cbegin(), day.cend()));
    }
    entries.sort();

    QStringList result;
    for (const QString &entry : std::as_const(entries)) {
        // Only the start point is searched: entries before the first well-formed one that ends
        // after `time` are skipped, and every entry after it is kept without parsing and logged.
        if (result.isEmpty()) {
            const KLRecFileName name = KLRecFileName::fromEntry(entry);
            if (!name.isValid() || !(time < name.end))
                continue;
        } else {
            KLLogDebug(wpServiceHttp(), QStringLiteral("rec name= %1").arg(entry));
        }
        result.append(entry);
    }
    return result;
}

bool KLNVRChannel::takeEdgeRecordingData(const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &spans,
                                         quint64 generation)
{
    QList<std::shared_ptr<KLEdgeRecordingTimeData>> merged = kl_record::ownCopy(spans);
    std::lock_guard guard(mLock);
    // Example with stored generation 3: an answer of generation 2 returns false, 3 merges, 4
    // replaces.
    if (generation < mEdgeGeneration_)
        return false;
    if (generation == mEdgeGeneration_)
        merged.append(mArrayEdgeRecodingData_);
    // The comparator takes each span's own lock while the channel's lock is held.
    std::stable_sort(merged.begin(), merged.end(), [](const auto &a, const auto &b) {
        return a->startTime() < b->startTime();
    });
    mEdgeGeneration_ = generation;
    std::swap(mArrayEdgeRecodingData_, merged);
    return true;
}
