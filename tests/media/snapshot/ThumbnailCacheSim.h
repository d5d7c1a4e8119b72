#pragma once

#include "MediaPlaybackTestSupport.h"

#include "media/snapshot/PlaybackThumbnailFile.h"
#include "service/records/KLNVRServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace wp::test {

// The playback simulator and a server record for it, over a thumbnail cache
// folder of the suite's own: set before any thread of the suite reads the
// environment, so parallel test processes never share thumbnails.
class ThumbnailCacheSim : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cacheHome = new QTemporaryDir;
        ASSERT_TRUE(cacheHome->isValid());
        qputenv("XDG_CACHE_HOME", cacheHome->path().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete cacheHome;
        cacheHome = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(PlaybackThumbnailFile::folder().startsWith(cacheHome->path())); }

    static inline QTemporaryDir *cacheHome = nullptr;
    NvrSim sim{playbackScenario()};
    std::shared_ptr<KLNVRServer> server = serverFor(sim);
};

} // namespace wp::test
