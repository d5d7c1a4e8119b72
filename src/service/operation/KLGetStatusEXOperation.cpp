/*
 * Reads per-channel status from "kstatusex.cgi". readChannelBlocks hands each channel's block to a
 * callback, which reads its XML elements and applies each to the channel record through
 * applyElement. Driver and connection state are stored silently. Only a change of the
 * manual-recording bit makes the callback report the channel's status change, once per block.
 */
#include "service/operation/KLGetStatusEXOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/util/KLXmlElementReader.h"

namespace {

// Bit 2 of the status value is the manual-recording flag.
constexpr int kManualRecordingBit = 2;

// True when the element changed the channel's manual-recording state.
bool applyElement(KLNVRChannel &channel, const KLXmlElementReader::Element &element)
{
    const qint64 value = KLReplyText::integerValue(element.text);
    if (element.name == QLatin1String("umsid_undefined")) {
        // Only the value 1 means no driver; any other value clears the flag.
        const bool noDriver = value == 1;
        if (noDriver != channel.mIsNoDriver())
            channel.setMIsNoDriver(noDriver);
    } else if (element.name == QLatin1String("manual_rec_enabled")) {
        const int status = channel.mManualRecordingStatus();
        const bool bitSet = (status & kManualRecordingBit) != 0;
        // Status 1 with value 1 gives 3. Status 3 with value 0 gives 0, since clearing resets the
        // whole status, not just the bit.
        if (value == 1 && !bitSet) {
            channel.setMManualRecordingStatus(status | kManualRecordingBit);
            return true;
        }
        if (value != 1 && bitSet) {
            channel.setMManualRecordingStatus(0);
            return true;
        }
    } else if (element.name == QLatin1String("connection_status")) {
        const int status = KLReplyText::intValue(element.text);
        if (status != channel.mConnectionStatus())
            channel.setMConnectionStatus(status);
    }
    return false;
}

} // namespace

void KLGetStatusEXOperation::start()
{
    KLWatchpostBaseOperation::start();
    sendQuery(QStringLiteral("kstatusex.cgi?"));
}

void KLGetStatusEXOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLGetStatusEXOperation::handleReply(const QByteArray &body)
{
    return readChannelBlocks(body, [this](const std::shared_ptr<KLNVRChannel> &channel, const QString &block) {
        bool manualRecordingChanged = false;
        KLXmlElementReader::read(block, [&](const KLXmlElementReader::Element &element) {
            // applyElement is called first so every element is applied even after a change was
            // already found.
            manualRecordingChanged = applyElement(*channel, element) || manualRecordingChanged;
        });
        if (manualRecordingChanged && delegate())
            delegate()->ChannelInformationChanged(className(), mServer(), channel->mSortOrder(),
                                                  QStringLiteral("notifyChannelStatusChanged"));
    });
}
