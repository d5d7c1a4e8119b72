// RGB pictures reach the export's scaler from memory that ends at the last
// pixel, as a QImage's does. libswscale reads whole vector registers, so a
// picture whose last row ends right before a page that may not be read
// faults unless the scaler is given a padded copy. Every picture here ends
// exactly there, and a fault ends the test binary.
#include "media/export/ExportVideoEncoder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// Pixel memory whose last byte is followed by a page that may not be touched.
class GuardedPixels {
public:
    explicit GuardedPixels(std::size_t bytes)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t pages = (bytes + page - 1) / page;
        mappedBytes_ = (pages + 1) * page;
        void *base = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return;
        base_ = static_cast<unsigned char *>(base);
        guardIsSet_ = mprotect(base_ + pages * page, page, PROT_NONE) == 0;
        pixels_ = base_ + pages * page - bytes;
    }
    ~GuardedPixels()
    {
        if (base_)
            munmap(base_, mappedBytes_);
    }
    GuardedPixels(const GuardedPixels &) = delete;
    GuardedPixels &operator=(const GuardedPixels &) = delete;

    bool isReady() const { return base_ && guardIsSet_; }
    unsigned char *pixels() const { return pixels_; }

private:
    unsigned char *base_ = nullptr;
    unsigned char *pixels_ = nullptr;
    std::size_t mappedBytes_ = 0;
    bool guardIsSet_ = false;
};

TEST(ExportGuardPage, EveryRgbPictureIsScaledWithoutReadingPastItsLastPixel)
{
    struct Case {
        const char *name;
        QImage::Format format;
        int bytesPerPixel;
        int width;
        int height;
    };
    // The movie is 320x240: pictures at that size only change format, the
    // others are scaled too. A format the encoder does not take as it is goes
    // through a conversion first.
    const Case cases[] = {
        {"RGB24 at the movie size", QImage::Format_RGB888, 3, 320, 240},
        {"RGB24 larger", QImage::Format_RGB888, 3, 640, 480},
        {"RGB24 smaller", QImage::Format_RGB888, 3, 160, 120},
        {"RGB32 at the movie size", QImage::Format_RGB32, 4, 320, 240},
        {"RGB32 larger", QImage::Format_RGB32, 4, 644, 482},
        {"ARGB32, converted first", QImage::Format_ARGB32, 4, 320, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int stride = c.width * c.bytesPerPixel;
        GuardedPixels memory(std::size_t(stride) * std::size_t(c.height));
        ASSERT_TRUE(memory.isReady());
        std::memset(memory.pixels(), 0x80, std::size_t(stride) * std::size_t(c.height));
        const QImage picture(memory.pixels(), c.width, c.height, stride, c.format);

        auto encoder = ExportVideoEncoder::open(320, 240, false);
        ASSERT_NE(encoder, nullptr);
        int packets = 0;
        const ExportPacketSink count = [&](AVPacket *) { return ++packets > 0; };
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(encoder->encode(picture, 40 * i, count));
        ASSERT_TRUE(encoder->flush(count));
        EXPECT_EQ(packets, 3);
    }
}

} // namespace
