// The two-line text header of a playback stream, in any chunking: its
// status is reported exactly once, once the second line has ended, with the
// value of that whole line, and the chunking does not change it.
#include "ReplyFuzzSupport.h"

#include "media/frame/KLMediaFrameSplitter.h"

#include <optional>
#include <vector>

namespace {

struct Header {
    int reports = 0;
    std::optional<std::int64_t> status;
};

Header read(const char *body, std::size_t size, std::size_t chunk)
{
    Header header;
    KLMediaFrameSplitter splitter([](const char *, std::size_t) {});
    splitter.expectTextHeader([&](std::int64_t status) {
        ++header.reports;
        header.status = status;
    });
    for (std::size_t at = 0; at < size; at += chunk)
        splitter.feed(body + at, std::min(chunk, size - at));
    return header;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLog();
    if (size < 1)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;

    const Header whole = read(body, length, length ? length : 1);
    const Header chunked = read(body, length, chunk);
    FUZZ_CHECK(whole.reports == chunked.reports && whole.status == chunked.status);

    const QByteArray text(body, qsizetype(length));
    const qsizetype firstEnd = text.indexOf('\n');
    const qsizetype secondEnd = firstEnd < 0 ? -1 : text.indexOf('\n', firstEnd + 1);
    FUZZ_CHECK(whole.reports == (secondEnd < 0 ? 0 : 1));
    if (secondEnd >= 0) {
        const QByteArray line = text.mid(firstEnd + 1, secondEnd - firstEnd - 1);
        FUZZ_CHECK(*whole.status == fuzz::referenceInteger(QString::fromLatin1(line)));
    }
    return 0;
}
