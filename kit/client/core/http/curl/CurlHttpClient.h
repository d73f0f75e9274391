// An HttpClient on libcurl's multi interface, for programs that log in over HTTP without the engine (the
// demo, the devserver tests): requests run inside Poll, which the program calls beside NolvaClient::Poll.
#pragma once

#include "client/core/http/HttpClient.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nolva::client::core::http::curl
{

struct CurlHttpClientSettings
{
    // PEM file of the certificate authorities that https servers are checked against; empty: the
    // system's store. Peer and host name are always checked.
    std::string m_caFile;
    // Whole request, connect included, in milliseconds (default 10 s); past it the request completes with
    // status 0.
    std::int64_t m_totalTimeoutMs = 10000;
    // Reply body and header bytes each, in bytes (default 64 KiB); a longer reply completes with status 0.
    std::size_t m_maxReplyBytes = 64 * 1024;
};

// Only http and https URLs, no redirects (a 3xx is the reply). Send returns false for another scheme or
// a request libcurl will not take; otherwise the callback runs exactly once inside a later Poll. Releasing
// the client drops its pending requests without calling their callbacks. Not thread-safe: Send, Poll and
// the destructor on one thread (the game thread); a callback may Send again or release the client.
class CurlHttpClient final : public HttpClient
{
public:
    explicit CurlHttpClient(CurlHttpClientSettings settings = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    bool Send(const StringHttpRequest& request, StringCallback onComplete) override;
    bool SendForBytes(const StringHttpRequest& request, BytesCallback onComplete) override;

    // Moves every request on without waiting, then runs the callbacks of those that ended.
    void Poll();
    std::size_t GetPendingCount() const { return m_transfers.size(); }

private:
    struct Transfer;

    bool Start(const StringHttpRequest& request, std::unique_ptr<Transfer> transfer);

    const CurlHttpClientSettings m_settings;
    void* m_multi = nullptr;
    std::map<void*, std::unique_ptr<Transfer>> m_transfers;
};

} // namespace nolva::client::core::http::curl
