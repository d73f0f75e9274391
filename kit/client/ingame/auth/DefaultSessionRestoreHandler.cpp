/*
 * Resumes a session by proving knowledge of its password without sending it. Restore draws a
 * client nonce, chains two HMACs over the password and both nonces, joins the four texts with "&"
 * and sends them through the session client. An empty string from either helper means failure and
 * stops the sequence before anything is sent. When the server accepts, the uid is stored on the
 * auth client before the caller hears of it.
 */
#include "client/ingame/auth/DefaultSessionRestoreHandler.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/message/LocalFailureMessage.h"
#include "client/core/util/TokenEncoding.h"

#include <openssl/rand.h>

#include <array>
#include <climits>
#include <utility>

namespace nolva::client::ingame::auth
{

namespace
{

// Size of an HMAC-SHA-256 result, used both for the buffers and to check the length written.
constexpr std::size_t kHmacBytes = 32;

// Wraps a local code in the same failure type the request layer delivers, so the caller handles
// both kinds in one callback.
void FailLocally(const SessionRestoreHandler::FailureCallback& onFailure, std::int32_t code)
{
    if (onFailure)
    {
        onFailure(core::request::FailureResult(
            nullptr, nullptr, std::make_shared<core::message::LocalFailureMessage>(0, code)));
    }
}

} // namespace

void DefaultSessionRestoreHandler::Restore(SessionRestoreInfo info,
                                           std::shared_ptr<core::session::SessionClient> sessionClient,
                                           std::shared_ptr<core::auth::AuthClient> authClient,
                                           SuccessCallback onSuccess, FailureCallback onFailure)
{
    // Held weakly so that a pending request does not keep the auth client alive.
    std::weak_ptr<core::auth::AuthClient> weakAuth = authClient;
    const std::string clientNonce = GenerateNonce();
    if (clientNonce.empty())
    {
        FailLocally(onFailure, core::auth::error::NonceGenerationFailed);
        return;
    }
    const std::string token = ComputeSessionToken(info.m_sessionPassword, info.m_nonce, clientNonce);
    // A computed token is 43 characters long, so empty text can only mean that an HMAC failed.
    if (token.empty())
    {
        FailLocally(onFailure, core::auth::error::CouldNotCalculateHash);
        return;
    }
    auto message = std::make_shared<core::session::message::RestoreSessionMessage>();
    // The client nonce and the token are base64url, whose alphabet has no "&", so neither can add
    // a separator of its own.
    message->m_sessionToken = info.m_sessionId + "&" + info.m_nonce + "&" + clientNonce + "&" + token;
    auto successWrapper =
        [weakAuth, onSuccess = std::move(onSuccess)](
            core::request::RequestResult<std::shared_ptr<core::session::message::RestoreSessionResponse>>
                result)
    {
        // If the auth client is gone the uid is dropped, but the caller's success callback still
        // runs.
        if (const auto auth = weakAuth.lock())
        {
            // Set before onSuccess, so code started from that callback already finds the uid in
            // place. A result without a message passes null.
            auth->SetUid(result.message != nullptr ? result.message->m_uid : nullptr);
        }
        if (onSuccess)
        {
            onSuccess(std::move(result));
        }
    };
    sessionClient->RestoreSession(std::move(message), std::move(successWrapper), std::move(onFailure), {});
}

std::string DefaultSessionRestoreHandler::GenerateNonce()
{
    // The 16 bytes become 24 base64 characters, of which two are padding, leaving a nonce of 22.
    std::array<std::uint8_t, kNonceBytes> bytes{};
    if (!DrawRandomBytes(bytes.data(), bytes.size()))
    {
        return {};
    }
    return core::util::Base64UrlEncode(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::string DefaultSessionRestoreHandler::ComputeSessionToken(const std::string& sessionPassword,
                                                              const std::string& serverNonce,
                                                              const std::string& clientNonce)
{
    // The inner HMAC is keyed with the server nonce over the password; the outer one is keyed with
    // the client nonce over the 32 raw inner bytes. The keys are the nonces' text as it stands,
    // not decoded bytes, and swapping them gives a different token.
    std::array<std::uint8_t, kHmacBytes> inner{};
    std::array<std::uint8_t, kHmacBytes> outer{};
    // The || stops at the first failure, so the outer HMAC never runs over an inner buffer that
    // was not filled.
    if (!ComputeHmac(serverNonce, reinterpret_cast<const std::uint8_t*>(sessionPassword.data()),
                     sessionPassword.size(), inner.data()) ||
        !ComputeHmac(clientNonce, inner.data(), inner.size(), outer.data()))
    {
        return {};
    }
    return core::util::Base64UrlEncode(outer.data(), static_cast<std::int32_t>(outer.size()));
}

bool DefaultSessionRestoreHandler::DrawRandomBytes(std::uint8_t* out, std::size_t count)
{
    // RAND_bytes takes an int count, so a larger one is refused before the cast; only a return of
    // 1 means the bytes are random.
    return count <= INT_MAX && RAND_bytes(out, static_cast<int>(count)) == 1;
}

bool DefaultSessionRestoreHandler::ComputeHmac(const std::string& key, const std::uint8_t* data,
                                               std::size_t length, std::uint8_t* out)
{
    // The HMAC takes its key length as int32: a longer key (from the HTTP reply) is refused, not cut.
    if (key.size() > INT32_MAX)
    {
        return false;
    }
    std::uint64_t written = kHmacBytes;
    return core::util::ComputeHmacSha256(reinterpret_cast<const std::uint8_t*>(key.data()),
                                         static_cast<std::int32_t>(key.size()), data, length, out,
                                         &written) != nullptr &&
           written == kHmacBytes;
}

} // namespace nolva::client::ingame::auth
