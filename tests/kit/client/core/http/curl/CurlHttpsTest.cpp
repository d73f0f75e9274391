// The libcurl HttpClient against an https server of the test's own on loopback, whose certificate the
// test makes with OpenSSL: a certificate nobody trusts is refused, the same one named as the CA file is
// accepted, and a trusted certificate for another host name is refused (peer and host are both checked).
#include "client/core/http/curl/CurlHttpClient.h"

#include "support/LoopbackHttpServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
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

struct KeyAndCertificate
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, &X509_free};
};

// A self-signed P-256 certificate for the subject alternative name `san` ("IP:127.0.0.1", "DNS:x").
KeyAndCertificate MakeSelfSigned(const std::string& san)
{
    KeyAndCertificate made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.certificate.reset(X509_new());
    X509* x = made.certificate.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("nolva test"), -1,
                               -1, 0);
    X509_set_issuer_name(x, name);
    X509_set_pubkey(x, made.key.get());
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair<int, std::string>{NID_subject_alt_name, san},
                                     std::pair<int, std::string>{NID_basic_constraints, "critical,CA:TRUE"}})
    {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        X509_add_ext(x, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(x, made.key.get(), EVP_sha256());
    return made;
}

// Serves one TLS connection with a fixed reply; a client that refuses the certificate ends it early.
class LoopbackHttpsServer
{
public:
    explicit LoopbackHttpsServer(const KeyAndCertificate& identity) : m_context(SSL_CTX_new(TLS_server_method()))
    {
        // OpenSSL writes with plain send: a client that hung up on the certificate must not kill the test.
        std::signal(SIGPIPE, SIG_IGN);
        SSL_CTX_use_certificate(m_context, identity.certificate.get());
        SSL_CTX_use_PrivateKey(m_context, identity.key.get());
        m_listener = nolva::test::ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpsServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/session"; }

private:
    void Serve()
    {
        pollfd p{m_listener, POLLIN, 0};
        while (!m_stop && ::poll(&p, 1, 20) <= 0)
        {
        }
        if (m_stop)
        {
            return;
        }
        const int client = ::accept(m_listener, nullptr, nullptr);
        timeval timeout{2, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(m_context);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1)
        {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(client);
    }

    SSL_CTX* m_context;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string WritePem(const KeyAndCertificate& identity, const std::string& name)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              (name + "-" + std::to_string(::getpid()) + ".pem"))
                                 .string();
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_X509(file, identity.certificate.get());
    std::fclose(file);
    return path;
}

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
