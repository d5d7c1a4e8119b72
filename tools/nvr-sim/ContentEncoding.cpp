/*
 * Decides from an Accept-Encoding value whether gzip may be used, and compresses a whole body into
 * one gzip stream in a single zlib call. acceptsGzip splits the value on commas, then trims and
 * lower-cases each coding. qualityOf reads the q parameter of each entry. gzip sizes its output
 * with deflateBound, so one Z_FINISH call is enough.
 */
#include "ContentEncoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace content_encoding {
namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Quality of one list entry such as "gzip;q=0.5".
double qualityOf(std::string_view parameters)
{
    // Walks the ';'-separated parameters after the coding, and the first one that starts with "q="
    // decides: " level=1; Q=0.5" gives 0.5. With no q parameter, the entry has quality 1.0. strtod
    // yields 0 for an unparsable value, which then counts as a refusal.
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const auto parameter = lower(trim(parameters.substr(0, semicolon)));
        if (parameter.rfind("q=", 0) == 0)
            return std::strtod(parameter.c_str() + 2, nullptr);
        if (semicolon == std::string_view::npos)
            break;
        parameters.remove_prefix(semicolon + 1);
    }
    return 1.0;
}

} // namespace

bool acceptsGzip(std::string_view acceptEncoding)
{
    double gzipQuality = -1;
    double anyQuality = -1;
    while (!acceptEncoding.empty()) {
        const auto comma = acceptEncoding.find(',');
        const auto entry = acceptEncoding.substr(0, comma);
        const auto semicolon = entry.find(';');
        const auto coding = lower(trim(entry.substr(0, semicolon)));
        const double quality =
            semicolon == std::string_view::npos ? 1.0 : qualityOf(entry.substr(semicolon + 1));
        if (coding == "gzip" || coding == "x-gzip")
            gzipQuality = quality;
        else if (coding == "*")
            anyQuality = quality;
        if (comma == std::string_view::npos)
            break;
        acceptEncoding.remove_prefix(comma + 1);
    }
    // An explicit gzip or x-gzip entry decides alone, so "gzip;q=0, *" refuses gzip. Only without
    // such an entry does "*" decide. An empty value leaves both at -1 and refuses. When a coding
    // repeats, its last entry counts.
    return gzipQuality >= 0 ? gzipQuality > 0 : anyQuality > 0;
}

std::string gzip(std::string_view data)
{
    z_stream stream{};
    // 15 window bits + 16 asks zlib for the gzip wrapper.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: init");
    // Frees zlib's state on every exit, including the throw after a failed deflate.
    struct End { z_stream *s; ~End() { deflateEnd(s); } } end{&stream};
    // The buffer holds the largest possible output for this input size, so one deflate with
    // Z_FINISH must reach Z_STREAM_END.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("gzip: deflate");
    // Shrinks the buffer from the bound to the bytes actually written.
    out.resize(stream.total_out);
    return out;
}

} // namespace content_encoding
