/*
 * Holds the slots in one vector behind one mutex. Every member locks it and returns copies or
 * plain results, so no caller keeps a reference into the table. An index past the end is reported
 * through the return value and never throws, and no member changes the vector's size.
 */
#include "ChannelTable.h"

ChannelTable::ChannelTable(std::vector<Channel> channels) : mChannels(std::move(channels)) {}

std::vector<Channel> ChannelTable::snapshot() const
{
    std::lock_guard lock(mMutex);
    return mChannels;
}

std::optional<Channel> ChannelTable::at(std::size_t index) const
{
    std::lock_guard lock(mMutex);
    if (index >= mChannels.size())
        return std::nullopt;
    return mChannels[index];
}

// Distinguishes a missing slot from an empty one. Removing a camera also resets the slot's status
// to its defaults.
ChannelTable::Removal ChannelTable::removeCamera(std::size_t index)
{
    std::lock_guard lock(mMutex);
    if (index >= mChannels.size())
        return Removal::NoSuchSlot;
    Channel &channel = mChannels[index];
    if (!channel.camera)
        return Removal::NoCamera;
    channel.camera.reset();
    channel.status = ChannelStatus{};
    return Removal::Removed;
}

std::size_t ChannelTable::size() const
{
    std::lock_guard lock(mMutex);
    return mChannels.size();
}

// Giving a camera to a slot whose connectionStatus is 0 raises it to 1. A nonzero status is kept
// as it was.
bool ChannelTable::setCamera(std::size_t index, std::optional<Camera> camera)
{
    std::lock_guard lock(mMutex);
    if (index >= mChannels.size())
        return false;
    Channel &channel = mChannels[index];
    channel.camera = std::move(camera);
    // A slot that loses its camera stops recording and has nothing to connect to.
    if (!channel.camera)
        channel.status = ChannelStatus{};
    else if (channel.status.connectionStatus == 0)
        channel.status.connectionStatus = 1;
    return true;
}

bool ChannelTable::setName(std::size_t index, std::string name)
{
    std::lock_guard lock(mMutex);
    if (index >= mChannels.size())
        return false;
    mChannels[index].name = std::move(name);
    return true;
}

bool ChannelTable::applyStatus(std::size_t index, const nlohmann::json &changes)
{
    std::lock_guard lock(mMutex);
    if (index >= mChannels.size())
        return false;
    // The change is applied to a copy, so if apply throws, the stored status stays as it was.
    ChannelStatus status = mChannels[index].status;
    status.apply(changes);
    mChannels[index].status = status;
    return true;
}
