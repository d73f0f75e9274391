// The session-restore token as a client builds it: session id "&" server nonce "&" client nonce "&" digest,
// the client nonce 22 and the digest 43 base64url characters. Read from the right, so that a session id
// holding "&" still parses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nolva::devserver
{

struct SessionTokenParts
{
    static constexpr std::size_t kClientNonceLength = 22;
    static constexpr std::size_t kDigestLength = 43;

    std::string_view sessionId;
    std::string_view serverNonce;
    std::string_view clientNonce;
    std::string_view digest;
};

// Views into token; nothing when a separator is missing, a part is empty, or the client nonce or the
// digest is not base64url of its length.
std::optional<SessionTokenParts> ParseSessionToken(std::string_view token);

// The digest a client sends: base64url(HMAC-SHA-256(key = client nonce, HMAC-SHA-256(key = server nonce,
// password))); nothing when a digest cannot be computed.
std::optional<std::string> ComputeSessionDigest(std::string_view password, std::string_view serverNonce,
                                                std::string_view clientNonce);

} // namespace nolva::devserver
