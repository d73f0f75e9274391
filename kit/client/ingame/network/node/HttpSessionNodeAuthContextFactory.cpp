/*
 * Builds the login context for a match server node from the node's "authUrl" property, or returns
 * null with a warning in the log. Create reads the property and lets IsAcceptedUrl judge it by
 * scheme and host, which the helpers cut out of the text without any name lookup. An accepted URL
 * goes into a new HTTP session context together with the factory's HTTP client, access token and
 * session restore handler.
 */
#include "client/ingame/network/node/HttpSessionNodeAuthContextFactory.h"

#include "client/ingame/auth/DefaultSessionRestoreHandler.h"
#include "client/ingame/auth/HttpSessionAuthContext.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace nolva::client::ingame::network::node
{

namespace
{

const std::shared_ptr<net::logging::Logger>& NodeLogger()
{
    static const std::shared_ptr<net::logging::Logger>& logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.ingame.network.node");
    return logger;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // With equal lengths a prefix match covers the whole text. As above, b must be in lower case.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The host of "scheme://[userinfo@]host[:port][/path...]": the part after the last '@' of the authority,
// without brackets for an IPv6 literal.
std::string_view HostOf(std::string_view url)
{
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
    {
        return {};
    }
    std::string_view authority = url.substr(schemeEnd + 3);
    // The path, query and fragment go first, so that an '@' or ':' in them is not taken for part
    // of the authority. From there "u:p@localhost:80" becomes "localhost:80" and then "localhost".
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    {
        authority = authority.substr(at + 1);
    }
    if (!authority.empty() && authority.front() == '[')
    {
        // An IPv6 literal has colons of its own, so it ends at the bracket and not at the first
        // colon: "[::1]:80" gives "::1". Without a closing bracket the host is empty, which
        // IsAcceptedUrl refuses.
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

// Four decimal parts of 0..255, the first 127.
bool IsLoopbackIpv4(std::string_view host)
{
    int parts = 0;
    std::size_t position = 0;
    while (parts < 4)
    {
        // Reads at most three digits, so value stays below 1000 and cannot overflow. A fourth
        // digit is left unread and fails the next check, either the one for the dot or the one for
        // the end of the text.
        std::size_t digits = 0;
        int value = 0;
        while (position < host.size() && std::isdigit(static_cast<unsigned char>(host[position])) &&
               digits < 3)
        {
            value = value * 10 + (host[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || value > 255 || (parts == 0 && value != 127))
        {
            return false;
        }
        ++parts;
        if (parts < 4)
        {
            if (position >= host.size() || host[position] != '.')
            {
                return false;
            }
            ++position;
        }
    }
    return position == host.size();
}

} // namespace

HttpSessionNodeAuthContextFactory::HttpSessionNodeAuthContextFactory(
    std::shared_ptr<core::http::HttpClient> httpClient)
    : m_httpClient(std::move(httpClient)),
      m_sessionRestoreHandler(std::make_shared<auth::DefaultSessionRestoreHandler>())
{
}

bool HttpSessionNodeAuthContextFactory::IsLoopbackHost(std::string_view host)
{
    return EqualsNoCase(host, "localhost") || host == "::1" || IsLoopbackIpv4(host);
}

bool HttpSessionNodeAuthContextFactory::IsAcceptedUrl(std::string_view url, bool allowPlainHttp)
{
    const bool https = StartsWithNoCase(url, "https://");
    const bool http = StartsWithNoCase(url, "http://");
    const std::string_view host = HostOf(url);
    if (host.empty() || (!https && !http))
    {
        return false;
    }
    return https || allowPlainHttp || IsLoopbackHost(host);
}

std::shared_ptr<auth::AuthContext> HttpSessionNodeAuthContextFactory::Create(
    const std::shared_ptr<match::node::model::CustomizableMatchServerNode>& node)
{
    if (node == nullptr)
    {
        return nullptr;
    }
    std::string url;
    const auto it = node->m_properties.find("authUrl");
    // A property that is missing, null or not a string leaves url empty and ends in the same
    // warning as an empty string. The type check must come before the static_cast below, which
    // does not check anything itself.
    if (it != node->m_properties.end() && it->second != nullptr &&
        it->second->IsInstanceOf(net::object::MetaClassT<net::object::StringObject>::GetInstance()))
    {
        url = static_cast<const net::object::StringObject&>(*it->second).m_value;
    }
    if (url.empty())
    {
        NOLVA_LOG_WARN(NodeLogger(),
                       "The authUrl for the CustomizableMatchServerNode was empty, cannot build AuthContext");
        return nullptr;
    }
    if (!IsAcceptedUrl(url, m_allowPlainHttp))
    {
        NOLVA_LOG_WARN(
            NodeLogger(),
            "The authUrl for the CustomizableMatchServerNode is not https, cannot build AuthContext");
        return nullptr;
    }
    auto context = std::make_shared<auth::HttpSessionAuthContext>(m_httpClient);
    context->SetAccessToken(m_accessToken);
    context->SetSessionRestoreHandler(m_sessionRestoreHandler);
    context->SetHttpClient(m_httpClient);
    context->SetAuthUrl(std::move(url));
    return context;
}

} // namespace nolva::client::ingame::network::node
