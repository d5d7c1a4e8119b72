// The "rec_file.cgi" listings of an hour directory (or, with the first
// byte odd, of a day) and the recording-file index they fill: every name is
// a piece of one line; a file's times, when its name reads, run forward
// over at most a day; a directory listed twice holds each of its entries
// as often as the listing named it.
#include "ReplyFuzzSupport.h"

#include "service/operation/KLGetRecFileOperation.h"
#include "service/util/KLRecFileName.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    if (size < 1)
        return 0;
    const int step = data[0] & 1 ? KLGetRecFileOperation::kStepHourDirs : KLGetRecFileOperation::kStepFiles;
    const QString reply = QString::fromUtf8(fuzz::replyAfter(data, size, 1));
    bool failed = false;
    const QStringList names = KLGetRecFileOperation::namesFromListing(reply, step, failed);
    FUZZ_CHECK(names.size() <= reply.count(QLatin1Char('\n')) + 1);
    for (const QString &name : names) {
        FUZZ_CHECK(!name.isEmpty() && !name.contains(QLatin1Char('\n')) && !name.endsWith(QLatin1Char('\r')));
        FUZZ_CHECK(reply.contains(name));
        const KLRecFileName times = KLRecFileName::fromEntry(name);
        if (times.isValid()) {
            FUZZ_CHECK(times.start < times.end);
            FUZZ_CHECK(times.start.secsTo(times.end) <= 86400);
        }
    }

    auto server = fuzz::serverWithChannels(1);
    const auto channel = server->channelAt(0);
    const QString path = QStringLiteral("/record_nvr/channel1/2015-03-01/08");
    channel->addRecFilesName(names, path, QStringLiteral("2015-03-01"), false);
    channel->addRecFilesName(names, path, QStringLiteral("2015-03-01"), false);
    const QStringList found = channel->getRecFileNameFromTime(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), false);
    FUZZ_CHECK(found.size() <= names.size());
    for (const QString &entry : found) {
        FUZZ_CHECK(entry.startsWith(path + QLatin1Char('/')));
        FUZZ_CHECK(found.count(entry) <= names.count(entry.mid(path.size() + 1)));
    }
    fuzz::runPostedWork();
    return 0;
}
