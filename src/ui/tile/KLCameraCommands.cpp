/*
 * Turns a tile's camera actions into data-service requests for one server and channel. Moves,
 * presets and click-and-go all pass through sendPtzCommand as a command code and two arguments,
 * with -1 marking an unused argument. Configuring and removing hand the server record to the
 * service directly.
 */
#include "ui/tile/KLCameraCommands.h"

#include "service/dataservice/KLDataService.h"
#include "service/dataservice/KLURLOpener.h"
#include "service/records/KLNVRServer.h"

#include <QUrl>

namespace {

constexpr qint64 kPtzGoToPreset = 12;
constexpr qint64 kPtzClickAndGo = 14;
// A direction's first argument on cameras that move continuously.
constexpr qint64 kContinuousMoveArgument = 23;
constexpr qint64 kNoArgument = -1;

} // namespace

KLCameraCommands::KLCameraCommands(KLDataService &service, std::shared_ptr<KLNVRServer> server, qint64 channelIndex)
    : service_(service), server_(std::move(server)), channelIndex_(channelIndex)
{
}

void KLCameraCommands::move(Move move, bool continuous)
{
    // The enum value is itself the command code, so Far sends 10. A continuous camera gets 23 as
    // the first argument instead of -1.
    sendPtzCommand(qint64(move), continuous ? kContinuousMoveArgument : kNoArgument, kNoArgument);
}

void KLCameraCommands::goToPreset(qint64 presetIndex)
{
    sendPtzCommand(kPtzGoToPreset, presetIndex, kNoArgument);
}

void KLCameraCommands::clickAndGo(qint64 x, qint64 y)
{
    sendPtzCommand(kPtzClickAndGo, x, y);
}

void KLCameraCommands::sendPtzCommand(qint64 command, qint64 argument1, qint64 argument2)
{
    // Without a server record the PTZ command is dropped.
    if (server_)
        service_.requestPtzControl(server_, channelIndex_, command, argument1, argument2);
}

void KLCameraCommands::setManualRecording(bool on)
{
    // 1 starts manual recording and 0 stops it.
    service_.requestMrecControl(server_, channelIndex_, on ? 1 : 0);
}

QUrl KLCameraCommands::cameraSettingsUrl(const KLNVRServer &server, qint64 channelIndex)
{
    QUrl url;
    url.setScheme(server.mSSL() ? QStringLiteral("https") : QStringLiteral("http"));
    // Taken as text: whatever it holds is percent-encoded, never read as a
    // password or a host. The browser asks for the password itself.
    url.setUserName(server.mUserName(), QUrl::DecodedMode);
    url.setHost(server.mIPAdderss());
    url.setPort(int(server.mPort()));
    url.setPath(QStringLiteral("/cgi-bin/camsetting.cgi"));
    // The page counts cameras from one: channel index 0 becomes "camid=1".
    url.setQuery(QStringLiteral("camid=%1").arg(channelIndex + 1));
    return url;
}

void KLCameraCommands::configureCamera()
{
    if (!server_)
        return;
    if (server_->isOrvo()) {
        service_.editNVRCameraServer(qint32(channelIndex_), server_);
        return;
    }
    const QUrl url = cameraSettingsUrl(*server_, channelIndex_);
    // An address that QUrl rejects is not opened.
    if (url.isValid())
        KLURLOpener::open(url);
}

void KLCameraCommands::askToRemoveCamera()
{
    removeQuestion_.ask(nullptr, [this] {
        // The server record is checked when the user answers, not when the question opens.
        if (server_)
            service_.removeNVRCameraServer(qint32(channelIndex_), server_);
    });
}
