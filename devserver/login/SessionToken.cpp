/*
 * Splits a session token of the form sessionId&serverNonce&clientNonce&digest and computes the
 * digest that a correct token has to carry. The parser checks form alone; whether the session and
 * nonces are known and the digest matches is for the caller to test.
 */
#include "devserver/login/SessionToken.h"

#include "client/core/util/TokenEncoding.h"
#include "devserver/Crypto.h"

#include <cstdint>
#include <limits>

namespace nolva::devserver
{

namespace
{

const std::uint8_t* Bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

} // namespace

// Works from the end, where the field lengths are fixed. The parts are views into token, so its
// text has to outlive them.
std::optional<SessionTokenParts> ParseSessionToken(std::string_view token)
{
    // The 2 stands for the separators before the client nonce and the digest. The length test
    // below also keeps the unsigned subtractions from wrapping. For a 22-character client nonce
    // and a 43-character digest the shortest token has 70 characters: its separators are at 26 and
    // 3, which leaves a head of 3, such as "s&n".
    constexpr std::size_t kTail =
        SessionTokenParts::kClientNonceLength + SessionTokenParts::kDigestLength + 2;
    // At least one character each of session id and server nonce, and the "&" between them.
    if (token.size() < kTail + 3)
    {
        return std::nullopt;
    }
    SessionTokenParts parts;
    parts.digest = token.substr(token.size() - SessionTokenParts::kDigestLength);
    const std::size_t digestSeparator = token.size() - SessionTokenParts::kDigestLength - 1;
    parts.clientNonce = token.substr(digestSeparator - SessionTokenParts::kClientNonceLength,
                                     SessionTokenParts::kClientNonceLength);
    const std::size_t nonceSeparator = digestSeparator - SessionTokenParts::kClientNonceLength - 1;
    if (token[digestSeparator] != '&' || token[nonceSeparator] != '&' || !crypto::IsBase64Url(parts.digest) ||
        !crypto::IsBase64Url(parts.clientNonce))
    {
        return std::nullopt;
    }
    const std::string_view head = token.substr(0, nonceSeparator);
    // The last "&" splits the head, so a session id may contain one but a server nonce may not:
    // "a&b&n" gives "a&b" and "n".
    const std::size_t split = head.rfind('&');
    if (split == std::string_view::npos || split == 0 || split + 1 == head.size())
    {
        return std::nullopt;
    }
    parts.sessionId = head.substr(0, split);
    parts.serverNonce = head.substr(split + 1);
    return parts;
}

std::optional<std::string> ComputeSessionDigest(std::string_view password, std::string_view serverNonce,
                                                std::string_view clientNonce)
{
    // The HMAC function takes the key length as a 32-bit signed integer, so a longer nonce is
    // refused before the casts could change its length.
    constexpr auto kMaxKey = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (serverNonce.size() > kMaxKey || clientNonce.size() > kMaxKey)
    {
        return std::nullopt;
    }
    std::uint8_t inner[32];
    std::uint8_t outer[32];
    std::uint64_t innerLength = 0;
    std::uint64_t outerLength = 0;
    // Two HMACs are chained: the server nonce keys one over the password, and the client nonce
    // keys one over that result. The || runs them in order, so inner and innerLength are filled
    // before the second call reads them.
    if (client::core::util::ComputeHmacSha256(Bytes(serverNonce),
                                              static_cast<std::int32_t>(serverNonce.size()), Bytes(password),
                                              password.size(), inner, &innerLength) == nullptr ||
        client::core::util::ComputeHmacSha256(Bytes(clientNonce),
                                              static_cast<std::int32_t>(clientNonce.size()), inner,
                                              innerLength, outer, &outerLength) == nullptr)
    {
        return std::nullopt;
    }
    return client::core::util::Base64UrlEncode(outer, static_cast<std::int32_t>(outerLength));
}

} // namespace nolva::devserver
