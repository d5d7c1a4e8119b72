#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small digest and encoding helpers on top of OpenSSL.
namespace crypto {

std::string md5Hex(std::string_view data);      // lower-case hex
std::string sha256Hex(std::string_view data);   // lower-case hex
std::string randomHex(std::size_t bytes);       // from the OpenSSL CSPRNG
// Standard alphabet; padding optional; nullopt on any other character.
std::optional<std::string> base64Decode(std::string_view text);
// Constant-time comparison for secrets.
bool equalSecrets(std::string_view a, std::string_view b);

} // namespace crypto
