// An HttpClient for tests that keeps every request it takes and completes them only when told, so a test
// chooses each reply and the moment it arrives; it can also refuse to start requests.
#pragma once

#include "client/core/http/HttpClient.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace nolva::client::core::http::test
{

class FakeHttpClient final : public HttpClient
{
public:
    struct Pending
    {
        StringHttpRequest request;
        StringCallback onComplete;
    };

    bool Send(const StringHttpRequest& request, StringCallback onComplete) override
    {
        ++sendCalls;
        if (!accept)
        {
            return false;
        }
        pending.push_back({request, std::move(onComplete)});
        return true;
    }
    bool SendForBytes(const StringHttpRequest&, BytesCallback) override { return false; }

    // Completes the oldest request (there must be one) with the reply.
    void Complete(std::int32_t status, std::string body)
    {
        Pending first = std::move(pending.front());
        pending.erase(pending.begin());
        StringHttpResponse response;
        response.m_statusCode = status;
        response.m_body = std::move(body);
        first.onComplete(std::move(response));
    }

    bool accept = true;
    int sendCalls = 0;
    std::vector<Pending> pending;
};

} // namespace nolva::client::core::http::test
