// The development server's few uses of OpenSSL beyond the kit's token encoding: random bytes for
// identifiers, nonces and session secrets, and comparisons whose time does not depend on the contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::devserver::crypto
{

// count bytes from RAND_bytes, or nothing when the generator fails.
std::optional<std::vector<std::uint8_t>> RandomBytes(std::size_t count);
// base64url text (no padding) of count random bytes, or nothing when the generator fails.
std::optional<std::string> RandomText(std::size_t count);
// Constant-time for inputs of equal length; false at once when the lengths differ (lengths are public).
bool ConstantTimeEquals(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b,
                        std::size_t bLength);
bool ConstantTimeEquals(std::string_view a, std::string_view b);
// True when every character is of the base64url alphabet.
bool IsBase64Url(std::string_view text);

} // namespace nolva::devserver::crypto
