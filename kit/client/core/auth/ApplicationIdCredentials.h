// Login credentials by application id: a fresh random client id and the SHA-512 digest of the application
// id followed by that client id, so the application id itself never travels. Never log any member.
#pragma once

#include "client/core/auth/Credentials.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::client::core::auth
{

class ApplicationIdCredentials : public Credentials
{
    NOLVA_OBJECT(ApplicationIdCredentials)

public:
    static constexpr std::int64_t kVersion = 2002000;
    static constexpr std::size_t kTokenSize = 64;
    // The length of the client id that logins send and the devserver accepts.
    static constexpr std::size_t kClientIdSize = 64;

    ApplicationIdCredentials() = default;
    // The application id's bytes are taken as they are. Should the digest fail, m_token stays empty, so
    // that no token is ever made of zeros.
    ApplicationIdCredentials(const std::string& applicationId, std::vector<std::uint8_t> clientId);

    // A client id of clientIdLength bytes from OpenSSL's RAND_bytes; null when the random generator or the
    // digest fails.
    static std::shared_ptr<ApplicationIdCredentials> Create(const std::string& applicationId,
                                                            std::uint32_t clientIdLength);

    // The SHA-512 of the application id's bytes followed by clientId, into token. The joined input holds
    // the application id, a secret, so it is wiped before returning. False when the digest fails; token
    // must then not be used.
    static bool ComputeToken(std::string_view applicationId, const std::vector<std::uint8_t>& clientId,
                             std::uint8_t (&token)[kTokenSize]);

    std::vector<std::uint8_t> m_token;
    std::vector<std::uint8_t> m_clientId;
    // long long, not std::int64_t (long here): the value type must be named "long long".
    long long m_version = 0;
};

} // namespace nolva::client::core::auth
