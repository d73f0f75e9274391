// The kit's seam for one HTTP request with its reply: the HTTP session login posts through it. The engine
// plugin implements it on the engine's HTTP module; CurlHttpClient (its own library) implements it on
// libcurl for programs without the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nolva::client::core::http
{

struct StringHttpRequest
{
    std::map<std::string, std::string> m_headers;
    std::vector<std::uint8_t> m_body;
    std::string m_method;
    std::string m_url;
};

// Status 0: no reply (transport or TLS failure, time-out, or a reply over the client's cap).
struct StringHttpResponse
{
    std::map<std::string, std::string> m_headers;
    std::string m_body;
    std::int32_t m_statusCode = 0;
};

struct BytesHttpResponse
{
    std::map<std::string, std::string> m_headers;
    std::vector<std::uint8_t> m_body;
    std::int32_t m_statusCode = 0;
};

// The contract of every implementation:
// - Send returns false when the request was not started: its callback then never runs.
// - Send returns true: the callback runs exactly once, later, on the thread that pumps the client, never
//   inside Send (so a caller may finish its own bookkeeping after Send before any reply arrives).
// - A transport or TLS failure, a time-out and a reply longer than the implementation's cap complete
//   with status 0 and an empty body.
// The callback may release the client or send again.
class HttpClient
{
public:
    using StringCallback = std::function<void(StringHttpResponse)>;
    using BytesCallback = std::function<void(BytesHttpResponse)>;

    virtual ~HttpClient() = default;

    virtual bool Send(const StringHttpRequest& request, StringCallback onComplete) = 0;
    // The same request, with the reply's body as bytes.
    virtual bool SendForBytes(const StringHttpRequest& request, BytesCallback onComplete) = 0;
};

} // namespace nolva::client::core::http
