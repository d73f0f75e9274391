/*
 * Logs a connection in through two steps: an HTTP POST carries the access token, and the session
 * data in the reply goes to the session restore handler, which finishes the login on the game
 * connection. Authenticate starts the request, OnHttpResponse continues from its callback, and the
 * handler's result reaches the caller through thin wrappers. What the later steps need is captured
 * by the callbacks, with the connection held weakly, so a pending request relies on neither the
 * context nor the connection staying alive.
 */
#include "client/ingame/auth/HttpSessionAuthContext.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/ingame/auth/AuthLog.h"
#include "client/ingame/network/ServerConnection.h"
#include "net/object/MetaClassT.h"

#include <cstdio>
#include <utility>

namespace nolva::client::ingame::auth
{

namespace
{

using core::error::ErrorCategory;

// Both bounds are inclusive: 200 and 299 pass, while 199 and 300 are failures.
constexpr std::int32_t kFirstSuccessStatus = 200;
constexpr std::int32_t kLastSuccessStatus = 299;

// Second half of the login. The checks run in order: status, body, then connection, so a bad reply
// is reported even if the connection has gone by then. Both callbacks must be non-empty, which
// Authenticate ensures.
void OnHttpResponse(const core::http::StringHttpResponse& response,
                    const std::weak_ptr<network::ServerConnection>& weakConnection,
                    const std::shared_ptr<SessionRestoreHandler>& handler,
                    const AuthContext::SuccessCallback& onSuccess,
                    const AuthContext::FailureCallback& onFailure)
{
    if (response.m_statusCode < kFirstSuccessStatus || response.m_statusCode > kLastSuccessStatus)
    {
        // The HTTP status itself serves as the error code: a 404 reply gives 404 with category
        // External.
        onFailure(response.m_statusCode, ErrorCategory::External);
        return;
    }
    SessionRestoreInfo info;
    if (!HttpSessionAuthContext::ParseSessionResponse(response.m_body, info))
    {
        onFailure(core::error::IncorrectMessageType, ErrorCategory::Client);
        return;
    }
    const std::shared_ptr<network::ServerConnection> connection = weakConnection.lock();
    if (connection == nullptr)
    {
        NOLVA_LOG_DEBUG(AuthLogger(), "Http authentication was successful, but ServerConnection was deleted");
        // Neither callback runs on this path; the debug line is the only trace of the outcome.
        return;
    }
    auto successWrapper = [onSuccess](auto) { onSuccess(); };
    // From here on failures come from the game connection, so the category changes to Client; a
    // failure without a message gives code 0.
    auto failureWrapper = [onFailure](core::request::FailureResult result)
    { onFailure(result.message != nullptr ? result.message->GetErrorCode() : 0, ErrorCategory::Client); };
    handler->Restore(std::move(info), connection->GetSessionClient(), connection->GetAuthClient(),
                     std::move(successWrapper), std::move(failureWrapper));
}

} // namespace

void HttpSessionAuthContext::Authenticate(const std::shared_ptr<network::ServerConnection>& connection,
                                          SuccessCallback onSuccess, FailureCallback onFailure)
{
    // Callers give both; empty ones become no-ops so that every path below may call them.
    if (!onSuccess)
    {
        onSuccess = [] {};
    }
    if (!onFailure)
    {
        onFailure = [](std::int32_t, ErrorCategory) {};
    }
    if (connection == nullptr)
    {
        onFailure(core::auth::error::CouldNotCalculateHash, ErrorCategory::Client);
        return;
    }
    const std::string body = BuildRequestBody(m_accessToken);
    core::http::StringHttpRequest request;
    request.m_method = "POST";
    request.m_url = m_authUrl;
    request.m_headers["Content-Type"] = "application/json";
    request.m_body.assign(body.begin(), body.end());

    // A strong pointer in the callback would keep the connection alive for as long as the HTTP
    // request is pending.
    std::weak_ptr<network::ServerConnection> weakConnection = connection;
    // No HTTP client, or none that takes the request, would leave the login pending for ever.
    if (m_httpClient == nullptr || m_sessionRestoreHandler == nullptr)
    {
        onFailure(0, ErrorCategory::External);
        return;
    }
    // The callbacks are copied, not moved, because onFailure is still needed below if Send refuses
    // the request.
    auto callback = [weakConnection, handler = m_sessionRestoreHandler, onSuccess,
                     onFailure](core::http::StringHttpResponse response)
    { OnHttpResponse(response, weakConnection, handler, onSuccess, onFailure); };
    // A false result is reported here, so a client that returns false must not run the callback as
    // well, or the login would fail twice.
    if (!m_httpClient->Send(request, std::move(callback)))
    {
        onFailure(0, ErrorCategory::External);
    }
}

bool HttpSessionAuthContext::IsAuthenticationMessage(
    const std::shared_ptr<network::ServerConnection>&,
    const std::shared_ptr<net::object::Object>& message) const
{
    return message != nullptr &&
           message->IsInstanceOf(
               net::object::MetaClassT<core::session::message::RestoreSessionMessage>::GetInstance());
}

// Builds the JSON by hand, escaping what a JSON string may not hold as it stands: quotes,
// backslashes and control characters. The token a"b becomes a\"b inside the quotes.
std::string HttpSessionAuthContext::BuildRequestBody(const std::string& accessToken)
{
    std::string body = "{\"access_token\":\"";
    // The 2 is for the closing quote and brace. Escapes can make the text longer, in which case
    // the string simply grows.
    body.reserve(body.size() + accessToken.size() + 2);
    for (const char c : accessToken)
    {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; the cast lets UTF-8 text through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            body += '\\';
            body += c;
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            body += escaped;
        }
        else
        {
            body += c;
        }
    }
    body += "\"}";
    return body;
}

// Scans for quoted strings and takes them alternately as key and value, ignoring the punctuation
// between them. In {"nonce":"c"} the quotes at 1 and 7 give the key, those at 9 and 11 the value;
// the scan then finds no further quote and returns false. Fields are written as they are met, so
// info may be partly filled after a false result.
bool HttpSessionAuthContext::ParseSessionResponse(const std::string& body, SessionRestoreInfo& info)
{
    std::size_t position = 0;
    bool keyPending = false;
    std::string key;
    int recognised = 0;
    while (position < body.size())
    {
        const std::size_t start = body.find('"', position);
        // Also stops when the opening quote is the last character, since no closing quote can
        // follow.
        if (start == std::string::npos || start + 1 >= body.size())
        {
            return false;
        }
        const std::size_t end = body.find('"', start + 1);
        if (end == std::string::npos)
        {
            return false;
        }
        std::string token = body.substr(start + 1, end - start - 1);
        if (!keyPending)
        {
            key = std::move(token);
            keyPending = true;
        }
        else
        {
            keyPending = false;
            // Values under other keys are read and dropped, which keeps the key and value turns in
            // step.
            std::string* target = key == "session_id"         ? &info.m_sessionId
                                  : key == "session_password" ? &info.m_sessionPassword
                                  : key == "nonce"            ? &info.m_nonce
                                                              : nullptr;
            if (target != nullptr)
            {
                *target = std::move(token);
                // The third recognised value ends the scan at once, and the rest of the body is
                // not looked at.
                if (++recognised == 3)
                {
                    return true;
                }
            }
        }
        // Continues behind the closing quote; starting on it would make it the opening quote of
        // the next string.
        position = end + 1;
    }
    return false;
}

} // namespace nolva::client::ingame::auth
