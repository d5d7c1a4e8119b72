/*
 * Keeps encoded clips in files under a folder named for the executable's GNU build id. open reads
 * that id, removes the other "build-" folders in the root and makes its own folder. video and
 * audio turn a key into text and call find. find hashes the text into a file name and takes that
 * clip's lock file. It then either reads the stored clip or runs `encode` and saves the result
 * through save, which writes a temporary file and renames it over the target. A file holds
 * length-prefixed little-endian fields: the magic text, the key text, then the clip. readFile
 * accepts a file only when all of it parses with nothing left over and the clip is usable.
 */
#include "media/ClipStore.h"

#include "Crypto.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The first text of every file; a file whose first text differs is treated as absent and encoded
// again.
constexpr std::string_view fileMagic = "nvr-sim clip 1\n";
constexpr std::string_view folderPrefix = "build-";

// The GNU build id of the executable, in hex; empty when it has none.
std::string executableBuildId()
{
    std::string id;
    // dl_iterate_phdr visits the executable before any library; the callback returns 1 after that
    // first object, which ends the walk.
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) -> int {
            auto &out = *static_cast<std::string *>(data);
            // The segment loop stops as soon as an id has been found.
            for (ElfW(Half) i = 0; i < info->dlpi_phnum && out.empty(); ++i) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_NOTE)
                    continue;
                // Notes are padded to 8 bytes in a segment aligned to 8, otherwise to 4.
                const std::size_t align = segment.p_align == 8 ? 8 : 4;
                const auto padded = [align](std::size_t size) { return (size + align - 1) / align * align; };
                // The load address plus the segment's virtual address gives where the notes are
                // mapped in memory.
                const auto *at = reinterpret_cast<const unsigned char *>(info->dlpi_addr + segment.p_vaddr);
                const unsigned char *end = at + segment.p_memsz;
                while (std::size_t(end - at) >= sizeof(ElfW(Nhdr))) {
                    ElfW(Nhdr) note;
                    std::memcpy(&note, at, sizeof note);
                    const unsigned char *name = at + sizeof note;
                    const unsigned char *desc = name + padded(note.n_namesz);
                    // A note whose descriptor would run past the segment's end stops the scan of
                    // that segment.
                    if (desc > end || std::size_t(end - desc) < note.n_descsz)
                        break;
                    // The owner name "GNU" is 4 bytes including its terminating zero.
                    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        static const char digits[] = "0123456789abcdef";
                        // Each descriptor byte becomes two lowercase hex digits, for example 0xA7
                        // becomes "a7".
                        for (std::size_t b = 0; b < note.n_descsz; ++b) {
                            out.push_back(digits[desc[b] >> 4]);
                            out.push_back(digits[desc[b] & 15]);
                        }
                        break;
                    }
                    // Checks that the padded descriptor fits before stepping past it, so `at`
                    // never passes `end`.
                    if (std::size_t(end - desc) < padded(note.n_descsz))
                        break;
                    at = desc + padded(note.n_descsz);
                }
            }
            return 1; // the executable comes first; the libraries do not matter
        },
        &id);
    return id;
}

class ByteWriter {
public:
    // Writes four bytes, least significant first; 0x01020304 becomes 04 03 02 01.
    void number(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    // Text is stored as its byte count followed by the bytes, so any content, including zeros and
    // newlines, reads back exactly.
    void text(std::string_view value)
    {
        number(static_cast<std::uint32_t>(value.size()));
        bytes_.append(value);
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Reads what ByteWriter wrote; once anything was missing it stays failed.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : rest_(bytes) {}
    std::uint32_t number()
    {
        // Too few bytes set `failed_` and yield 0 without consuming anything.
        if (rest_.size() < 4) {
            failed_ = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(rest_[std::size_t(i)]);
        rest_.remove_prefix(4);
        return value;
    }
    std::string text()
    {
        const std::uint32_t size = number();
        // Also fails when the length itself was missing; the result is then empty text.
        if (failed_ || rest_.size() < size) {
            failed_ = true;
            return {};
        }
        std::string value(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return value;
    }
    // Everything was there and nothing is left over.
    bool whole() const { return !failed_ && rest_.empty(); }
    bool failed() const { return failed_; }

private:
    std::string_view rest_;
    bool failed_ = false;
};

// The field order here must match get for the same clip type, or stored files will not read back.
void put(ByteWriter &out, const VideoClip &clip)
{
    out.text(clip.tag);
    out.number(static_cast<std::uint32_t>(clip.width));
    out.number(static_cast<std::uint32_t>(clip.height));
    out.number(static_cast<std::uint32_t>(clip.fps));
    out.number(static_cast<std::uint32_t>(clip.frames.size()));
    for (const EncodedVideoFrame &frame : clip.frames) {
        out.number(frame.key ? 1 : 0);
        out.text(frame.data);
    }
}

void put(ByteWriter &out, const AudioClip &clip)
{
    out.text(clip.tag);
    out.number(static_cast<std::uint32_t>(clip.sampleRate));
    out.number(static_cast<std::uint32_t>(clip.channels));
    out.number(static_cast<std::uint32_t>(clip.bitsPerSample));
    out.number(static_cast<std::uint32_t>(clip.frames.size()));
    for (const EncodedAudioFrame &frame : clip.frames) {
        out.number(static_cast<std::uint32_t>(frame.samples));
        out.text(frame.data);
    }
}

void get(ByteReader &in, VideoClip &clip)
{
    clip.tag = in.text();
    clip.width = static_cast<int>(in.number());
    clip.height = static_cast<int>(in.number());
    clip.fps = static_cast<int>(in.number());
    // A damaged count can be as large as about four billion. Stopping at the first failed read
    // ends the loop once the bytes run out.
    for (std::uint32_t count = in.number(); count > 0 && !in.failed(); --count) {
        EncodedVideoFrame frame;
        frame.key = in.number() != 0;
        frame.data = in.text();
        clip.frames.push_back(std::move(frame));
    }
}

void get(ByteReader &in, AudioClip &clip)
{
    clip.tag = in.text();
    clip.sampleRate = static_cast<int>(in.number());
    clip.channels = static_cast<int>(in.number());
    clip.bitsPerSample = static_cast<int>(in.number());
    for (std::uint32_t count = in.number(); count > 0 && !in.failed(); --count) {
        EncodedAudioFrame frame;
        frame.samples = static_cast<int>(in.number());
        frame.data = in.text();
        clip.frames.push_back(std::move(frame));
    }
}

// A video clip must start with a key frame, and any clip needs at least one frame; a stored clip
// that fails this is encoded again.
bool usable(const VideoClip &clip) { return !clip.frames.empty() && clip.frames.front().key; }
bool usable(const AudioClip &clip) { return !clip.frames.empty(); }

template <typename Clip>
std::string fileBytes(const std::string &keyText, const Clip &clip)
{
    ByteWriter out;
    // The magic and the full key text come first, so a file whose name digest matches a different
    // key is rejected on reading.
    out.text(fileMagic);
    out.text(keyText);
    put(out, clip);
    return out.take();
}

template <typename Clip>
std::optional<Clip> readFile(const std::filesystem::path &path, const std::string &keyText)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ByteReader in(bytes);
    // The `||` reads the key text only when the magic matched.
    if (in.text() != fileMagic || in.text() != keyText)
        return std::nullopt;
    Clip clip;
    get(in, clip);
    // whole() rejects both truncated files and files with trailing bytes.
    if (!in.whole() || !usable(clip))
        return std::nullopt;
    return clip;
}

// Holds an exclusive lock on the file (made if missing) while it lives; the
// lock goes with the descriptor, also when the process dies.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path &path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // flock waits until no other process holds the lock; a wait cut short by a signal (EINTR)
        // is tried again.
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock()
    {
        // Closing the descriptor releases the lock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    const int fd_;
};

std::string videoKeyText(const VideoClipKey &key)
{
    // Gives texts like "video k264 640x360 25 fps, channel 1", so keys differing in any field get
    // different texts and files.
    return "video " + key.codec + " " + std::to_string(key.width) + "x" + std::to_string(key.height) + " "
           + std::to_string(key.fps) + " fps, channel " + std::to_string(key.channelNumber);
}

std::string audioKeyText(const AudioClipKey &key)
{
    return "audio " + key.codec + " " + std::to_string(key.sampleRate) + " Hz, " + std::to_string(key.channels)
           + " channels";
}

} // namespace

std::unique_ptr<ClipStore> ClipStore::open(const std::filesystem::path &root)
{
    const std::string id = executableBuildId();
    // Without an id, files from different builds could not be told apart, so no store is made and
    // the caller gets null.
    if (id.empty()) {
        std::fprintf(stderr, "nvr-sim: the executable has no build id; clips are not kept in %s\n", root.c_str());
        return nullptr;
    }
    const std::string folderName = std::string(folderPrefix) + id;
    std::error_code error;
    // The error_code form keeps an unreadable or missing root from throwing; the loop just ends,
    // and create_directories below makes the root.
    for (auto entry = std::filesystem::directory_iterator(root, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        // Another simulator may be removing the same folder: whoever is
        // second finds less or nothing to remove.
        if (name != folderName && name.rfind(folderPrefix, 0) == 0 && entry->is_directory(ignored))
            std::filesystem::remove_all(entry->path(), ignored);
    }
    const std::filesystem::path folder = root / folderName;
    // On success, create_directories clears `error`, so a failure left from the iteration above
    // does not count here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "nvr-sim: clips are not kept: cannot make %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return nullptr;
    }
    return std::unique_ptr<ClipStore>(new ClipStore(folder));
}

template <typename Clip>
Clip ClipStore::find(const std::string &keyText, const std::function<Clip()> &encode) const
{
    // The key's text may hold anything a scenario names; the file's name
    // holds only its digest, and the file the text itself.
    const std::string name = crypto::sha256Hex(keyText).substr(0, 32);
    const std::filesystem::path path = folder_ / (name + ".clip");
    // The lock is held across reading, encoding and saving, so a simulator waiting on it then
    // finds the saved file instead of encoding the clip again.
    const FileLock lock(folder_ / (name + ".lock"));
    if (auto stored = readFile<Clip>(path, keyText))
        return std::move(*stored);
    // When `encode` throws, nothing is saved and the lock's destructor releases the file.
    Clip clip = encode();
    // A failed save only prints a warning; the caller still gets the clip.
    save(path, fileBytes(keyText, clip));
    return clip;
}

void ClipStore::save(const std::filesystem::path &target, const std::string &bytes) const
{
    // The temporary file sits in the same folder with a leading dot, so rename stays within one
    // file system and readers see either the old file or the new one.
    std::string temp = (folder_ / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    bool written = fd >= 0;
    // Short writes continue from where they stopped; EINTR is retried, while a write of 0 bytes or
    // an error stops the loop.
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += written ? std::size_t(n) : 0;
    }
    // A failed close counts as a failed write, because buffered data may not have reached the
    // file.
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (written && std::rename(temp.c_str(), target.c_str()) == 0)
        return;
    // errno is saved before unlink, which may change it.
    const int reason = errno;
    if (fd >= 0)
        ::unlink(temp.c_str());
    std::fprintf(stderr, "nvr-sim: clip not kept in %s: %s\n", folder_.c_str(), std::strerror(reason));
}

VideoClip ClipStore::video(const VideoClipKey &key, const std::function<VideoClip()> &encode) const
{
    return find(videoKeyText(key), encode);
}

AudioClip ClipStore::audio(const AudioClipKey &key, const std::function<AudioClip()> &encode) const
{
    return find(audioKeyText(key), encode);
}
