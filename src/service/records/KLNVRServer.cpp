/*
 * Holds one server's login, version and channel list behind its own mutex. Free helpers compare
 * dotted version texts as numbers. The channel list is indexed by channel sort order, and callers
 * get copies so they can work on channels without holding the server's lock.
 */
#include "service/records/KLNVRServer.h"

#include "service/records/KLNVRChannel.h"

#include <algorithm>
#include <array>

namespace {

// Leading digits of a version field; a field without digits counts as 0.
long long versionField(const QString &field)
{
    long long value = 0;
    for (QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Capping the value at 1000000000 at each step keeps value*10 plus a digit far from
        // overflow; "12a" reads as 12.
        value = std::min(value * 10 + (c.unicode() - '0'), 1000000000LL);
    }
    return value;
}

// Compared field by field as numbers: in plain text order "10.0.0" would sort
// below "5.0.0" and a newer server would lose the newer family's features.
bool versionAtLeast(const QString &version, const std::array<long long, 3> &minimum)
{
    const QStringList fields = version.split(QLatin1Char('.'));
    const qsizetype count = std::max<qsizetype>(fields.size(), qsizetype(minimum.size()));
    for (qsizetype i = 0; i < count; ++i) {
        const long long have = i < fields.size() ? versionField(fields[i]) : 0;
        const long long want = i < qsizetype(minimum.size()) ? minimum[std::size_t(i)] : 0;
        if (have != want)
            return have > want;
    }
    return true;
}

} // namespace

KLNVRServer::KLNVRServer(const QString &address, qint64 port, bool enableSSL)
    : mIPAdderss_(address)
    , mPort_(port)
    , mSSL_(enableSSL)
{
}

bool KLNVRServer::setUserName(const QString &userName, const QString &password)
{
    if (userName.isEmpty())
        return false;
    QString user = userName;
    QString pass = password.isNull() ? QString::fromLatin1("") : password;
    // The copies are made before locking, and the old texts leave through the locals after the
    // guard.
    std::lock_guard guard(mLock);
    std::swap(mUserName_, user);
    std::swap(mPassword_, pass);
    return true;
}

QString KLNVRServer::mUserName() const
{
    std::lock_guard guard(mLock);
    return mUserName_;
}

QString KLNVRServer::mPassword() const
{
    std::lock_guard guard(mLock);
    return mPassword_;
}

bool KLNVRServer::isOrvo() const
{
    // mSystemVersion() takes the lock itself, so none is taken here; the mutex is not recursive.
    const QString version = mSystemVersion();
    return version.isEmpty() || versionAtLeast(version, {5, 0, 0});
}

qint64 KLNVRServer::channelCount() const
{
    std::lock_guard guard(mLock);
    return mArrayChannels_.size();
}

void KLNVRServer::addChannel(const std::shared_ptr<KLNVRChannel> &channel)
{
    const qint64 order = channel->mSortOrder();
    if (order < 0)
        return;
    std::shared_ptr<KLNVRChannel> replaced = channel; // released after the lock
    std::lock_guard guard(mLock);
    // An order past the end appends at the end, so with two channels a sort order of 5 lands at
    // index 2.
    if (order >= mArrayChannels_.size())
        mArrayChannels_.append(channel);
    else
        std::swap(mArrayChannels_[order], replaced);
}

std::shared_ptr<KLNVRChannel> KLNVRServer::channelAt(qint64 index) const
{
    std::lock_guard guard(mLock);
    if (index < 0 || index >= mArrayChannels_.size())
        return nullptr;
    return mArrayChannels_[index];
}

QList<std::shared_ptr<KLNVRChannel>> KLNVRServer::mArrayChannels() const
{
    std::lock_guard guard(mLock);
    return kl_record::ownCopy(mArrayChannels_);
}

void KLNVRServer::setChannelSettings(const QString &settings)
{
    // The channels are set outside the server's lock: a channel takes its own.
    const QList<std::shared_ptr<KLNVRChannel>> channels = mArrayChannels();
    // Empty settings are ignored even when the channel list is empty too.
    if (settings.isEmpty() || settings.size() != channels.size())
        return;
    for (qsizetype i = 0; i < channels.size(); ++i)
        channels[i]->setMIsNoDriver(settings[i] == QLatin1Char('-'));
}
