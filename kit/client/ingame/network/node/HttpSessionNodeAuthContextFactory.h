// Makes an HTTP session login for each node that names its session endpoint in the "authUrl" property,
// all sharing one access token, one HTTP client and one session restore handler.
#pragma once

#include "client/core/http/HttpClient.h"
#include "client/ingame/auth/SessionRestoreHandler.h"
#include "client/ingame/network/node/NodeAuthContextFactory.h"

#include <memory>
#include <string>
#include <string_view>

namespace nolva::client::ingame::network::node
{

// URL policy: the access token goes only where it cannot be read on the way. "https://" is accepted;
// "http://" only when the host is loopback (127.0.0.0/8, ::1, "localhost"), unless SetAllowPlainHttp(true)
// (off by default); any other scheme, or a URL without a host, is refused. Refusals and a missing URL
// each log one WARN line on "nolva.client.ingame.network.node" and make no context; the URL and the token
// are never logged. Game thread only.
class HttpSessionNodeAuthContextFactory final : public NodeAuthContextFactory
{
public:
    // The client may be null: the contexts then fail their logins with (0, external).
    explicit HttpSessionNodeAuthContextFactory(std::shared_ptr<core::http::HttpClient> httpClient);

    // Copied into every context made afterwards.
    void SetAccessToken(std::string accessToken) { m_accessToken = std::move(accessToken); }
    // Lets "http://" reach hosts that are not loopback (a test network without TLS). Off by default.
    void SetAllowPlainHttp(bool allow) { m_allowPlainHttp = allow; }

    std::shared_ptr<auth::AuthContext>
    Create(const std::shared_ptr<match::node::model::CustomizableMatchServerNode>& node) override;

    // The URL policy above on its own.
    static bool IsAcceptedUrl(std::string_view url, bool allowPlainHttp);
    // The URL's host is 127.0.0.0/8, ::1 or "localhost" (any case).
    static bool IsLoopbackHost(std::string_view host);

private:
    std::string m_accessToken;
    std::shared_ptr<core::http::HttpClient> m_httpClient;
    std::shared_ptr<auth::SessionRestoreHandler> m_sessionRestoreHandler;
    bool m_allowPlainHttp = false;
};

} // namespace nolva::client::ingame::network::node
