// Login to a room server by way of an HTTP session: the access token is posted to the node's "authUrl",
// the reply's session id, password and nonce are read, and the session restore handler proves the session
// to the room server. Also the reply's reader, which scans quoted strings rather than parsing JSON.
#pragma once

#include "client/core/http/HttpClient.h"
#include "client/ingame/auth/AuthContext.h"
#include "client/ingame/auth/SessionRestoreHandler.h"

#include <memory>
#include <string>

namespace nolva::client::ingame::auth
{

// Outcomes of Authenticate, each exactly once (the HTTP client's contract), none before it returns except
// where noted:
// | situation                                            | callback | code, category          |
// | empty connection (before returning)                  | failure  | 1001, client            |
// | no HTTP client or restore handler, or Send refuses   | failure  | 0, external (at once)   |
// | reply status outside 200..299 (0: no reply at all)   | failure  | the status, external    |
// | reply without the three session pairs                | failure  | 8, client               |
// | connection released before the reply                 | none     | DEBUG on the auth log   |
// | the room server or the request layer fails restore   | failure  | that code, client       |
// | restore accepted                                     | success  |                         |
// The request holds the connection weakly and not this context. The URL, the token and the reply are
// secrets: never logged. Game thread only (the HTTP client calls back there).
class HttpSessionAuthContext final : public AuthContext
{
public:
    explicit HttpSessionAuthContext(std::shared_ptr<core::http::HttpClient> httpClient)
        : m_httpClient(std::move(httpClient))
    {
    }

    void SetAuthUrl(std::string url) { m_authUrl = std::move(url); }
    void SetAccessToken(std::string token) { m_accessToken = std::move(token); }
    void SetHttpClient(std::shared_ptr<core::http::HttpClient> client) { m_httpClient = std::move(client); }
    void SetSessionRestoreHandler(std::shared_ptr<SessionRestoreHandler> handler)
    {
        m_sessionRestoreHandler = std::move(handler);
    }
    const std::string& GetAuthUrl() const { return m_authUrl; }

    void Authenticate(const std::shared_ptr<network::ServerConnection>& connection, SuccessCallback onSuccess,
                      FailureCallback onFailure) override;
    // True for a RestoreSessionMessage; false for null. The connection is not consulted.
    bool IsAuthenticationMessage(const std::shared_ptr<network::ServerConnection>& connection,
                                 const std::shared_ptr<net::object::Object>& message) const override;

    // {"access_token":"<token>"} with the token escaped as a JSON string (\" \\ and \u00XX below 0x20);
    // a token without those characters is copied unchanged.
    static std::string BuildRequestBody(const std::string& accessToken);

    // Pairs the body's double-quoted strings as key, value, key, value in order (a backslash escapes
    // nothing; unquoted values are skipped and so shift the pairing) and stores the values of
    // "session_id", "session_password" and "nonce". True once three recognised pairs have been seen (a
    // repeated key counts again); the rest of the body is not read.
    static bool ParseSessionResponse(const std::string& body, SessionRestoreInfo& info);

private:
    std::string m_authUrl;
    std::string m_accessToken;
    std::shared_ptr<core::http::HttpClient> m_httpClient;
    std::shared_ptr<SessionRestoreHandler> m_sessionRestoreHandler;
};

} // namespace nolva::client::ingame::auth
