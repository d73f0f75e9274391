// The libcurl HttpClient against an https server of the test's own on loopback, whose certificate the
// test makes with OpenSSL: a certificate nobody trusts is refused, the same one named as the CA file is
// accepted, and a trusted certificate for another host name is refused (peer and host are both checked).
#include "client/core/http/curl/CurlHttpClient.h"

#include "support/LoopbackHttpsServer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace nolva::client::core::http::curl
{
namespace
{

using Clock = std::chrono::steady_clock;

using nolva::test::KeyAndCertificate;
using nolva::test::LoopbackHttpsServer;
using nolva::test::MakeSelfSigned;
using nolva::test::WritePem;

std::int32_t StatusOf(CurlHttpClient& client, const std::string& url)
{
    StringHttpRequest request;
    request.m_method = "POST";
    request.m_url = url;
    request.m_body = {'{', '}'};
    std::optional<std::int32_t> status;
    EXPECT_TRUE(client.Send(request, [&](StringHttpResponse r) { status = r.m_statusCode; }));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!status.has_value() && Clock::now() < deadline)
    {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status.value_or(-1);
}

TEST(CurlHttpsTest, ThePeerAndTheHostNameAreChecked)
{
    const KeyAndCertificate loopback = MakeSelfSigned("IP:127.0.0.1");
    const KeyAndCertificate otherName = MakeSelfSigned("DNS:other.example");
    ASSERT_NE(loopback.certificate, nullptr);
    const std::string loopbackCa = WritePem(loopback, "nolva-loopback-ca");
    const std::string otherCa = WritePem(otherName, "nolva-other-ca");
    const struct Case
    {
        const char* name;
        const KeyAndCertificate& served;
        std::string caFile;
        std::int32_t status;
    } cases[] = {
        {"an untrusted certificate", loopback, "", 0},
        {"the same certificate as the CA file", loopback, loopbackCa, 200},
        {"a trusted certificate for another host", otherName, otherCa, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpsServer server(c.served);
        CurlHttpClientSettings settings;
        settings.m_caFile = c.caFile;
        CurlHttpClient client(settings);
        EXPECT_EQ(StatusOf(client, server.Url()), c.status);
    }
    std::filesystem::remove(loopbackCa);
    std::filesystem::remove(otherCa);
}

} // namespace
} // namespace nolva::client::core::http::curl
