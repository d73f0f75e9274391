// The session restore handler in use: draws the client nonce from OpenSSL's random source, derives the
// one-time token with HMAC-SHA-256 and sends "session id&server nonce&client nonce&token" as one
// RestoreSessionMessage.
#pragma once

#include "client/ingame/auth/SessionRestoreHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::client::ingame::auth
{

// Failures found before anything is sent reach onFailure before Restore returns, with a local failure
// message, and nothing is sent: a random source that fails gives 1013 (AuthErrorCode::
// NonceGenerationFailed), an HMAC that cannot be computed 1001 (AuthErrorCode::CouldNotCalculateHash).
// Nothing is logged: every text here is a secret or derived from one.
class DefaultSessionRestoreHandler : public AbstractSessionRestoreHandler
{
public:
    static constexpr std::size_t kNonceBytes = 16;

    void Restore(SessionRestoreInfo info, std::shared_ptr<core::session::SessionClient> sessionClient,
                 std::shared_ptr<core::auth::AuthClient> authClient, SuccessCallback onSuccess,
                 FailureCallback onFailure) override;
    std::string GenerateNonce() override;
    std::string ComputeSessionToken(const std::string& sessionPassword, const std::string& serverNonce,
                                    const std::string& clientNonce) override;

protected:
    // Seams for tests: the random source (false on failure) and the HMAC (false on failure; 32 bytes out).
    virtual bool DrawRandomBytes(std::uint8_t* out, std::size_t count);
    virtual bool ComputeHmac(const std::string& key, const std::uint8_t* data, std::size_t length,
                             std::uint8_t* out);
};

} // namespace nolva::client::ingame::auth
