/*
 * Reads the server's "k_status.cgi" reply: a disk line "status-usage-size", then a line with a
 * three-digit channel count followed by five blocks of one hex digit per channel. handleReply
 * checks the whole second line before storing anything. It then sets the disk fields and each
 * channel's recording, manual-recording and event-trigger states and its monitor permission,
 * reporting changes per channel. Whichever way the request ends, a manual-recording command set
 * with setManualRecordingChannel is then reported as ended.
 */
#include "service/operation/KLGetStatusOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

namespace {

constexpr int kBlockCount = 5;
// The count prefix is this many digits, e.g. "002" for two channels.
constexpr qsizetype kCountDigits = 3;

// The value of one hex digit of either case, or -1 for any other character.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

void KLGetStatusOperation::start()
{
    KLWatchpostBaseOperation::start();
    sendQuery(QStringLiteral("k_status.cgi?"));
}

void KLGetStatusOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
    // Runs after endWith so the delegate hears the status changes first.
    reportManualRecordingCommandEnded();
}

void KLGetStatusOperation::requestFailed(wp::HttpRequest &request)
{
    KLWatchpostBaseOperation::requestFailed(request);
    reportManualRecordingCommandEnded();
}

void KLGetStatusOperation::requestFinishedWithErrorStatus(wp::HttpRequest &request)
{
    KLWatchpostBaseOperation::requestFinishedWithErrorStatus(request);
    reportManualRecordingCommandEnded();
}

void KLGetStatusOperation::reportManualRecordingCommandEnded() const
{
    // After the changes the reply brought were reported, so that they are
    // heard first.
    KLOperationDelegate *const reportTo = delegate();
    if (mManualRecordingChannel && reportTo)
        reportTo->manualRecordingCommandEnded(mServer(), *mManualRecordingChannel);
}

KLReplyOutcome KLGetStatusOperation::handleReply(const QByteArray &body)
{
    if (body.isEmpty())
        return KLReplyOutcome::Cancel;
    const QStringList lines = KLReplyText::lines(QString::fromUtf8(body).trimmed());
    // A reply with only the disk line changes nothing.
    if (lines.size() < 2)
        return KLReplyOutcome::Finish;

    const auto server = mServer();
    const auto channels = server->mArrayChannels();
    const QString &blocks = lines[1];
    const QString countText = blocks.left(kCountDigits);
    // A count that is not three digits, or blocks shorter than the count asks
    // for (CR LF line ends leave an empty second line), are refused like a
    // count that does not match: nothing is read.
    if (!KLReplyText::isDecimal(countText) || countText.size() != kCountDigits)
        return KLReplyOutcome::Cancel;
    const qsizetype count = countText.toInt();
    // A count other than the channel list's size, or a line too short for five blocks, cancels
    // before any record is written.
    if (count != channels.size() || blocks.size() < kCountDigits + kBlockCount * count)
        return KLReplyOutcome::Cancel;
    for (qsizetype i = kCountDigits; i < kCountDigits + kBlockCount * count; ++i) {
        // Every digit is checked here, so the reads below never see -1.
        if (hexDigit(blocks[i]) < 0)
            return KLReplyOutcome::Cancel;
    }

    const QStringList disk = lines[0].split(QLatin1Char('-'));
    // Any other number of '-'-separated parts leaves the disk fields unchanged.
    if (disk.size() == 3) {
        server->setMDiskStatus(KLReplyText::integerValue(disk[0]));
        server->setMDiskUsage(KLReplyText::integerValue(disk[1]));
        server->setMDiskSize(disk[2]);
    }

    KLOperationDelegate *const reportTo = delegate();
    const auto digit = [&](int block, qsizetype channel) {
        // Block b holds one digit per channel. With count 2, channel 1 of block 2 is at 3 + 2 * 2
        // + 1 = 8. Block 3 is not read.
        return hexDigit(blocks[kCountDigits + block * count + channel]);
    };
    for (qsizetype i = 0; i < count; ++i) {
        const auto &channel = channels[i];
        bool statusChanged = false;

        const int recording = digit(0, i);
        if (recording != channel->mRecordingStatus()) {
            channel->setMRecordingStatus(recording);
            statusChanged = true;
        }
        const int manual = digit(1, i);
        if (manual != channel->mManualRecordingStatus()) {
            channel->setMManualRecordingStatus(manual);
            statusChanged = true;
        }
        const int trigger = digit(2, i);
        if (trigger != channel->mEventTriggerStatus()) {
            channel->setMEventTriggerStatus(trigger);
            statusChanged = true;
        }
        // Only the digit 1 grants monitoring. Its change has its own notice, apart from the status
        // change.
        const bool permission = digit(4, i) == 1;
        if (permission != channel->mMonitorPermission()) {
            channel->setMMonitorPermission(permission);
            if (reportTo)
                reportTo->ChannelInformationChanged(className(), server, i,
                                                    QStringLiteral("notifyMonitorPermissionChanged"));
        }
        if (statusChanged && reportTo)
            reportTo->ChannelInformationChanged(className(), server, i, QStringLiteral("notifyChannelStatusChanged"));
    }
    return KLReplyOutcome::Finish;
}
