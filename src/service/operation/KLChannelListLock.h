#pragma once

#include <mutex>

// The parameter query and the init-information query run side by side and
// both create missing channels. Whoever creates must look and add under this
// lock, or the two may each add a channel for the same slot and the later one
// replaces the earlier, with the name the parameter query gave it.
inline std::mutex &KLChannelListLock()
{
    static std::mutex lock;
    return lock;
}
