// The cameras' clips: made before the ready line, kept on disk for the next
// simulator of the same build, and made again when a kept file is damaged.
#include "NvrSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace wp::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder from mkdtemp, removed with everything in it when the object goes. It is not
// copyable, so the folder is removed only once.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "nvr-sim-clips-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the buffer in place and returns null on failure.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

std::string readAll(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The kept clip files of every build folder under `root`.
std::map<fs::path, std::string> clipFiles(const fs::path &root)
{
    // Keyed by full path and sorted, so two results compare equal only when the same files hold
    // the same bytes.
    std::map<fs::path, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".clip")
            files[entry.path()] = readAll(entry.path());
    return files;
}

ino_t inodeOf(const fs::path &path)
{
    struct stat info {};
    // Gives 0 when stat fails, for example for a file that no longer exists.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> keptIn(const TempFolder &root)
{
    // Command-line arguments that point the simulator's clip cache at the folder.
    return {"--clip-cache", root.path().string()};
}

} // namespace

TEST(SimClipCache, TheReadyLineComesOnceEveryCameraClipIsKept)
{
    TempFolder root;
    // A clip in another build's folder, which the simulator is expected to remove when it starts.
    const fs::path olderBuild = root.path() / "build-00000000";
    fs::create_directories(olderBuild);
    writeAll(olderBuild / "0123.clip", "an older build's clip");

    const NvrSim sim(NvrSim::defaultScenario(), keptIn(root));
    // Channel 0's two streams, channel 1's and channel 2's, and the two audio formats.
    const auto files = clipFiles(root.path());
    // Counted once the constructor has returned, that is once the ready line is in. The older
    // build's file is not among them because its folder is gone.
    EXPECT_EQ(files.size(), 6u);
    for (const auto &[path, bytes] : files)
        EXPECT_GT(bytes.size(), 1000u) << path;
    EXPECT_FALSE(fs::exists(olderBuild)) << "another build's clips are removed";
}

TEST(SimClipCache, TheClipsThatAControlBringsAreMadeBeforeItAnswers)
{
    TempFolder root;
    const NvrSim sim(NvrSim::defaultScenario(), keptIn(root));
    ASSERT_EQ(clipFiles(root.path()).size(), 6u);
    // Both of channel 0's streams change size.
    sim.control("/sim/live-faults", {{"channel", 0}, {"resize_after", 5}, {"resize_to", {320, 240}}});
    // Two more clips, for the new size of channel 0's two streams: 6 + 2 = 8.
    EXPECT_EQ(clipFiles(root.path()).size(), 8u);
    // A camera of a format and with audio no other camera has.
    sim.control("/sim/channels/3",
                {{"camera",
                  {{"umsid", "0001A2B3C4D5E604"},
                   {"ip", "127.0.0.14"},
                   {"audio", {{"codec", "PCM"}, {"sample_rate", 16000}, {"channels", 1}}},
                   {"streams", {{{"id", 0}, {"codec", "kXPG"}, {"width", 320}, {"height", 180}, {"fps", 5}}}}}}});
    // The new codec's stream and the new audio format each add one clip: 8 + 2 = 10.
    EXPECT_EQ(clipFiles(root.path()).size(), 10u);
}

TEST(SimClipCache, TheNextSimulatorReadsTheKeptClips)
{
    TempFolder root;
    std::map<fs::path, ino_t> inodes;
    {
        // The inodes are read while the first simulator runs. It is destroyed at the end of the
        // block, before the next one starts.
        const NvrSim first(NvrSim::defaultScenario(), keptIn(root));
        for (const auto &[path, bytes] : clipFiles(root.path()))
            inodes[path] = inodeOf(path);
    }
    ASSERT_EQ(inodes.size(), 6u);
    const NvrSim next(NvrSim::defaultScenario(), keptIn(root));
    // A clip made again would have been renamed into place as a new file.
    for (const auto &[path, inode] : inodes)
        EXPECT_EQ(inodeOf(path), inode) << path;
}

TEST(SimClipCache, AKeptClipThatDoesNotReadBackIsMadeAgain)
{
    TempFolder root;
    std::map<fs::path, std::string> made;
    {
        const NvrSim first(NvrSim::defaultScenario(), keptIn(root));
        made = clipFiles(root.path());
    }
    ASSERT_EQ(made.size(), 6u);
    const auto another = [&](const fs::path &path) {
        // The bytes of the next clip in path order, wrapping round to the first for the last, so
        // each file holds a clip that is whole but not its own.
        return std::next(made.find(path)) == made.end() ? made.begin()->second : std::next(made.find(path))->second;
    };
    const struct {
        const char *damage;
        std::function<std::string(const fs::path &, const std::string &)> damaged;
    } cases[] = {
        {"cut short", [](const fs::path &, const std::string &bytes) { return bytes.substr(0, bytes.size() / 2); }},
        {"with bytes after its end", [](const fs::path &, const std::string &bytes) { return bytes + "more"; }},
        {"holding another clip", [&](const fs::path &path, const std::string &) { return another(path); }},
        {"empty", [](const fs::path &, const std::string &) { return std::string(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        // Every file is damaged starting from its original bytes, not from the state the previous
        // case left.
        for (const auto &[path, bytes] : made)
            writeAll(path, c.damaged(path, bytes));
        const NvrSim next(NvrSim::defaultScenario(), keptIn(root));
        // The remade clips must equal the first ones byte for byte, so making a clip yields the
        // same bytes each time.
        EXPECT_EQ(clipFiles(root.path()), made);
    }
}

} // namespace wp::test
