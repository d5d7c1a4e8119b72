/*
 * Reads getmultistreaminfo.cgi and replaces a channel's stream list only when it differs from the
 * stored one, reporting each change to the delegate. readChannelBlocks hands every channel its
 * block of the reply. streamsOfBlock reads the streams of that block as XML, and
 * isEqualToArrayStreamInfo decides whether anything changed.
 */
#include "service/operation/KLGetMultiStreamInfoOperation.h"

#include "service/dataservice/KLOperationDelegate.h"
#include "service/http/HttpRequest.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"
#include "service/util/KLXmlElementReader.h"

#include <algorithm>

namespace {

// Stream containers share the "stream" prefix; stream_no holds the count rather than a stream, so
// it is excluded.
bool isStreamElement(const QString &name)
{
    return name.startsWith(QLatin1String("stream")) && name != QLatin1String("stream_no");
}

} // namespace

void KLGetMultiStreamInfoOperation::start()
{
    KLWatchpostBaseOperation::start();
    auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("getmultistreaminfo.cgi"))));
    request->setHttpVersion(wp::HttpVersion::ClientDefault);
    request->startSynchronous();
}

void KLGetMultiStreamInfoOperation::requestFinished(wp::HttpRequest &request)
{
    endWith(handleReply(request.responseData()));
}

KLReplyOutcome KLGetMultiStreamInfoOperation::handleReply(const QByteArray &body)
{
    const auto server = mServer();
    KLOperationDelegate *const reportTo = delegate();
    return readChannelBlocks(body, [&](const std::shared_ptr<KLNVRChannel> &channel, const QString &block) {
        const QString streamCount =
            extractString(block, QStringLiteral("<stream_no>"), 0, QStringLiteral("</stream_no>"), false);
        StreamList streams;
        // A channel that is not settable, a missing count, or a count of zero leaves the list
        // empty, and that empty list still clears a stored non-empty one.
        if (channel->isSettingAble() && !streamCount.isNull() && KLReplyText::integerValue(streamCount) > 0)
            streams = streamsOfBlock(block);
        // An unchanged list is neither replaced nor reported.
        if (isEqualToArrayStreamInfo(streams, channel->mArrayStreamInfo()))
            return;
        channel->replaceStreamInfo(streams);
        if (reportTo)
            reportTo->ChannelInformationChanged(className(), server, channel->mSortOrder(),
                                                QStringLiteral("notifyMultiStreamInformationChanged"));
    });
}

KLGetMultiStreamInfoOperation::StreamList KLGetMultiStreamInfoOperation::streamsOfBlock(const QString &block)
{
    StreamList streams;
    std::shared_ptr<KLStreamInformation> current;
    KLXmlElementReader::read(block, [&](const KLXmlElementReader::Element &element) {
        if (isStreamElement(element.name)) {
            // Reaching a stream element closes the stream built from the id, fcc and resolution
            // seen before it; with no id seen, nothing is added.
            if (current)
                streams.append(std::exchange(current, nullptr));
            return;
        }
        // Only elements inside a stream element count, so an id elsewhere in the block starts no
        // stream.
        if (std::none_of(element.path.cbegin(), element.path.cend(), isStreamElement))
            return;
        // Each id starts a new stream; an fcc or resolution seen before any id is ignored.
        if (element.name == QLatin1String("id"))
            current = std::make_shared<KLStreamInformation>(KLReplyText::integerValue(element.text));
        else if (element.name == QLatin1String("fcc") && current)
            current->setFCC(element.text);
        else if (element.name == QLatin1String("resolution") && current)
            current->setMResolution(KLReplyText::intValue(element.text));
    });
    return streams;
}

bool KLGetMultiStreamInfoOperation::isEqualToArrayStreamInfo(const StreamList &first, const StreamList &second)
{
    // The four-iterator form also compares lengths, so lists of different sizes are never equal,
    // while two empty lists are equal.
    return std::equal(first.cbegin(), first.cend(), second.cbegin(), second.cend(),
                      [](const auto &a, const auto &b) {
                          return a->mStreamId() == b->mStreamId() && a->mFCC() == b->mFCC() &&
                                 a->mResolution() == b->mResolution();
                      });
}
