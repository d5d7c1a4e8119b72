#pragma once

#include <QString>

#include <memory>

class KLNVRChannel;
class KLNVRServer;

// What a channel tree reads of its window: the group row's text, the
// server, the channels it lists (the window's mode and channel filter decide
// which) and the number of listed events.
// Threads: main thread only. The window outlives its trees' models.
class ChannelTreeSource {
public:
    virtual ~ChannelTreeSource() = default;

    virtual QString dummyRoot() const = 0;
    virtual std::shared_ptr<KLNVRServer> treeServer() const = 0;
    virtual qint64 numberOfListedChannels() const = 0;
    // Null when no channel is listed there.
    virtual std::shared_ptr<KLNVRChannel> listedChannel(qint64 row) const = 0;
    virtual qint64 numberOfListedEvents() const = 0;

protected:
    ChannelTreeSource() = default;
    ChannelTreeSource(const ChannelTreeSource &) = default;
    ChannelTreeSource &operator=(const ChannelTreeSource &) = default;
};
