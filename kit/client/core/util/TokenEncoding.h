// Stateless byte functions behind the session token and the login credentials: base64url text without
// padding, HMAC-SHA-256 and SHA-512, all through OpenSSL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nolva::client::core::util
{

// RFC 4648 section 5 alphabet, no '=' and no line breaks. A negative count or a null pointer with a
// positive count gives an empty text.
std::string Base64UrlEncode(const std::uint8_t* data, std::int32_t length);

// HMAC-SHA-256 into output (at least 32 bytes). Returns output and stores 32 in *outputLength, or returns
// null and leaves *outputLength alone; a caller must not use output after a null result.
std::uint8_t* ComputeHmacSha256(const std::uint8_t* key, std::int32_t keyLength, const std::uint8_t* data,
                                std::uint64_t dataLength, std::uint8_t* output, std::uint64_t* outputLength);

// SHA-512 into output (64 bytes). Returns output, or null when the digest could not be computed.
std::uint8_t* ComputeSha512(const std::uint8_t* data, std::uint64_t length, std::uint8_t* output);

// Erases the longest tail of characters that the predicate accepts.
void TrimRight(std::string& text, const std::function<bool(char)>& predicate);

} // namespace nolva::client::core::util
