#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Two login queries fill the same channel list while the user interface reads
// it; every channel must arrive and no reader may see a torn record.
TEST(RecordsConcurrencyTest, ConcurrentChannelWritersAndReaders)
{
    const auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 80, false);
    constexpr int kChannels = 64;
    std::atomic<bool> writing{true};

    auto writer = [&](QString prefix) {
        for (int i = 0; i < kChannels; ++i) {
            auto channel = server->channelAt(i);
            if (!channel) {
                channel = std::make_shared<KLNVRChannel>(prefix + QString::number(i), i, server);
                server->addChannel(channel);
            }
            channel->setMChannelName(prefix + QString::number(i));
            channel->setMUMSID(QStringLiteral("00D0ABCD%1").arg(i, 8, 10, QLatin1Char('0')));
            channel->setMIPAddress(QStringLiteral("192.168.1.%1").arg(i));
            PTZCapbility ptz;
            ptz.pan = ptz.tilt = (i % 2) == 0;
            channel->setMPTZCapbility(ptz);
            server->setMSystemVersion(QStringLiteral("5.%1").arg(i));
        }
    };
    auto reader = [&] {
        while (writing.load()) {
            for (const auto &channel : server->mArrayChannels()) {
                const PTZCapbility ptz = channel->mPTZCapbility();
                EXPECT_EQ(ptz.pan, ptz.tilt);
                (void)channel->isSettingAble();
                (void)channel->mChannelName().size();
            }
            (void)server->isOrvo();
            server->setChannelSettings(QString(int(server->channelCount()), QLatin1Char('-')));
        }
    };

    std::thread readerThread(reader);
    std::thread first(writer, QStringLiteral("a"));
    std::thread second(writer, QStringLiteral("b"));
    first.join();
    second.join();
    writing.store(false);
    readerThread.join();

    // Both writers may have added the same sort order; the list still has one
    // channel per sort order, each at its own index.
    const auto channels = server->mArrayChannels();
    ASSERT_EQ(channels.size(), kChannels);
    for (int i = 0; i < kChannels; ++i)
        EXPECT_EQ(channels[i]->mSortOrder(), i);
}

} // namespace
