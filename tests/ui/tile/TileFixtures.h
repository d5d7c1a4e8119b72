#pragma once

#include "service/dataservice/KLDataService.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"

#include <memory>

namespace wp::test {

// Where the tiles of these tests send their camera commands: the program's
// one service, which reaches no server until a test logs it in.
inline KLDataService &tileService()
{
    return KLDataService::sharedInstance();
}

// A server with `count` channels, none set up until setUp() says so.
inline std::shared_ptr<KLNVRServer> serverWithChannels(int count)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("192.0.2.1"), 80, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    for (int i = 0; i < count; ++i)
        server->addChannel(std::make_shared<KLNVRChannel>(QStringLiteral("Cam %1").arg(i + 1), i, server));
    return server;
}

// Gives the channel a camera, and the user live permission when asked.
inline void setUp(KLNVRChannel &channel, bool monitorPermission = true, bool audio = false)
{
    channel.setMUMSID(QStringLiteral("cam-%1").arg(channel.mSortOrder()));
    channel.setMIPAddress(QStringLiteral("192.0.2.20"));
    channel.setMMonitorPermission(monitorPermission);
    auto capability = std::make_shared<KLNVRChannelCapability>();
    capability->setAudio(audio);
    channel.setMCapability(capability);
}

} // namespace wp::test
