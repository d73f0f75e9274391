/*
 * Wraps OpenSSL's random generator and memory comparison, and checks text against the base64url
 * alphabet. A failed generator gives an empty optional, so unfilled bytes do not reach a caller.
 */
#include "devserver/Crypto.h"

#include "client/core/util/TokenEncoding.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <limits>

namespace nolva::devserver::crypto
{

std::optional<std::vector<std::uint8_t>> RandomBytes(std::size_t count)
{
    // RAND_bytes takes its length as an int, so a larger count is refused before the cast could
    // change it.
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(count);
    if (count != 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
    {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> RandomText(std::size_t count)
{
    const std::optional<std::vector<std::uint8_t>> bytes = RandomBytes(count);
    if (!bytes || count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    {
        return std::nullopt;
    }
    // Without padding, 16 bytes become 22 characters.
    return client::core::util::Base64UrlEncode(bytes->data(), static_cast<std::int32_t>(bytes->size()));
}

bool ConstantTimeEquals(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b,
                        std::size_t bLength)
{
    if (aLength != bLength)
    {
        return false;
    }
    // Two empty inputs are equal without a call, so their pointers, which may be null, are not
    // read.
    return aLength == 0 || CRYPTO_memcmp(a, b, aLength) == 0;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b)
{
    return ConstantTimeEquals(reinterpret_cast<const std::uint8_t*>(a.data()), a.size(),
                              reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
}

bool IsBase64Url(std::string_view text)
{
    for (const char c : text)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok)
        {
            return false;
        }
    }
    // An empty text passes, as it has no character to fail on.
    return true;
}

} // namespace nolva::devserver::crypto
