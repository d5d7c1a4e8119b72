#pragma once

#include <QtGlobal>

class KLVideoViewController;

// What the handling of the service's channel changes asks of its main window.
// Threads: main thread only; the window owns the handler and outlives it.
class ChannelChangesHost {
public:
    enum class Trees { Monitor, Playback, Both };

    virtual ~ChannelChangesHost() = default;

    // Lists the server's rows of the live tree, the playback tree or both again.
    virtual void reloadTrees(Trees trees) = 0;
    // The live tile made for the channel, if it has one.
    virtual KLVideoViewController *tileOfChannel(qint64 channelIndex) const = 0;

protected:
    ChannelChangesHost() = default;
    ChannelChangesHost(const ChannelChangesHost &) = default;
    ChannelChangesHost &operator=(const ChannelChangesHost &) = default;
};
