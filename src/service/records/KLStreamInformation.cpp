/*
 * Maps server codec tags to indexes into two parallel tables and indexes to display names. It also
 * keeps a stream's codec index and resolution under the stream's mutex.
 */
#include "service/records/KLStreamInformation.h"

#include <array>

namespace {

const std::array<const char *, 7> kCodecNames = {"kIVG", "jpeg", "kMP4", "mp4v", "k264", "kV6K", "Other"};
const std::array<const char *, 7> kCodecDisplayNames = {"Motion JPEG", "Motion JPEG", "MPEG4", "MPEG4",
                                                        "H.264",       "Other",       "Other"};

} // namespace

KLStreamInformation::KLStreamInformation(qint64 streamId)
    : mStreamId_(streamId)
{
}

void KLStreamInformation::setFCC(const QString &codecName)
{
    // The lookup needs no state, so it runs before the lock is taken.
    const int index = getFourcCodeUsingCodecName(codecName);
    std::lock_guard guard(mLock);
    mFCC_ = index;
}

int KLStreamInformation::getFourcCodeUsingCodecName(const QString &codecName)
{
    for (std::size_t i = 0; i < kCodecNames.size(); ++i) {
        if (codecName.compare(QLatin1String(kCodecNames[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // An unmatched tag gets the last index, the same one the last tag itself matches.
    return int(kCodecNames.size()) - 1;
}

QString KLStreamInformation::fourcccodeName(int index)
{
    if (index < 0 || index >= int(kCodecDisplayNames.size()))
        index = int(kCodecDisplayNames.size()) - 1;
    return QString::fromLatin1(kCodecDisplayNames[std::size_t(index)]);
}

QString KLStreamInformation::stringDisplayResolution(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("QSIF");
    case 2:
        return QStringLiteral("SIF");
    case 3:
        return QStringLiteral("VGA");
    case 4:
        return QStringLiteral("4VGA");
    // Index 0, negative values and any value above 4 all read as Large.
    default:
        return QStringLiteral("Large");
    }
}
