/*
 * Parses the line-based get_init_info.cgi reply into the server's name, version and build, and
 * adds channels until the server holds the announced count. start sends an asynchronous request;
 * requestFinished parses the body and then finishes whatever was read. Channels are created under
 * the shared channel-list lock because another query may create them at the same time.
 */
#include "service/operation/KLGetInitInfoOperation.h"

#include "service/http/HttpRequest.h"
#include "service/operation/KLChannelListLock.h"
#include "service/operation/KLReplyText.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QUrl>

#include <algorithm>
#include <array>

void KLGetInitInfoOperation::start()
{
    KLWatchpostBaseOperation::start();
    const auto request = makeRequest(QUrl(urlStringWithCGICommand(QStringLiteral("get_init_info.cgi?standard=1"))));
    request->setAllowCompressedResponse(false);
    request->setUseCookies(false);
    request->setBasicAuthUpFront(true);
    request->setUserAgent(QStringLiteral("Master"));
    request->setKeepConnection(false);
    request->startAsynchronous();
}

void KLGetInitInfoOperation::requestFinished(wp::HttpRequest &request)
{
    handleReply(request.responseData());
    finish();
}

void KLGetInitInfoOperation::handleReply(const QByteArray &body)
{
    const std::shared_ptr<KLNVRServer> server = mServer();
    if (!server)
        return;

    // Each entry pairs a line prefix with the server's getter and setter, so one loop handles all
    // three text fields.
    struct TextKey {
        QString prefix;
        QString (KLNVRServer::*get)() const;
        void (KLNVRServer::*set)(const QString &);
    };
    const std::array<TextKey, 3> textKeys{{
        {QStringLiteral("server name="), &KLNVRServer::mServerName, &KLNVRServer::setMServerName},
        {QStringLiteral("version="), &KLNVRServer::mSystemVersion, &KLNVRServer::setMSystemVersion},
        {QStringLiteral("build="), &KLNVRServer::mBuildNumber, &KLNVRServer::setMBuildNumber},
    }};
    const QString channelNumberKey = QStringLiteral("channel number=");

    qint64 channelNumber = 0;
    bool inBlock = false;
    for (const QString &line : KLReplyText::lines(QString::fromUtf8(body))) {
        // Channels are created when a block opens, from the count read on earlier lines; a count
        // that appears after the first block only takes effect at a later block.
        if (line.startsWith(QLatin1String("//----------"))) {
            inBlock = true;
            std::lock_guard guard(KLChannelListLock());
            // Starting at the current count keeps the existing channels. For example, with 2
            // present and 4 announced, Camera 3 and Camera 4 are added with orders 2 and 3.
            for (qint64 order = server->channelCount(); order < channelNumber; ++order)
                server->addChannel(
                    std::make_shared<KLNVRChannel>(QStringLiteral("Camera %1").arg(order + 1), order, server));
        } else if (line.startsWith(QLatin1String("----------//"))) {
            inBlock = false;
        } else if (!inBlock) {
            if (line.startsWith(channelNumberKey)) {
                channelNumber = std::min(KLReplyText::integerValue(line.mid(channelNumberKey.size())),
                                         KLNVRServer::kMaxChannelCount);
                continue;
            }
            for (const TextKey &key : textKeys) {
                if (!line.startsWith(key.prefix))
                    continue;
                QString value = line.mid(key.prefix.size());
                // A null value becomes an empty string, so the stored value is never null.
                if (value.isNull())
                    value = QString::fromLatin1("");
                const QString current = (server.get()->*key.get)();
                // A null current value counts as different even from an empty value, so the first
                // empty value is still written.
                if (current.isNull() || current != value)
                    (server.get()->*key.set)(value);
                break;
            }
        }
    }
}
