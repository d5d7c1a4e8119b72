#pragma once

#include <string>
#include <string_view>

namespace content_encoding {

// True when an Accept-Encoding value admits gzip (explicitly or through "*",
// with a non-zero quality). An absent header admits only identity.
bool acceptsGzip(std::string_view acceptEncoding);
std::string gzip(std::string_view data);

} // namespace content_encoding
