// An https server for tests on loopback (port from the kernel) with a certificate the test makes through
// OpenSSL: one TLS connection on its own thread, answered with fixed bytes; a client that refuses the
// certificate ends it early. Every wait is bounded by the server's life.
#pragma once

#include "support/LoopbackHttpServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace nolva::test
{

struct KeyAndCertificate
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, &X509_free};
};

// A self-signed P-256 certificate for the subject alternative name `san` ("IP:127.0.0.1", "DNS:x").
inline KeyAndCertificate MakeSelfSigned(const std::string& san)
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
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("nolva test"),
                               -1, -1, 0);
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
    explicit LoopbackHttpsServer(
        const KeyAndCertificate& identity,
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
        : m_context(SSL_CTX_new(TLS_server_method())), m_reply(std::move(reply))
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
            SSL_write(ssl, m_reply.data(), static_cast<int>(m_reply.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(client);
    }

    SSL_CTX* m_context;
    std::string m_reply;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

inline std::string WritePem(const KeyAndCertificate& identity, const std::string& name)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".pem"))
            .string();
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_X509(file, identity.certificate.get());
    std::fclose(file);
    return path;
}

} // namespace nolva::test
