/*
 * Builds login credentials from an application id: Create draws a random client id, the
 * constructor stores it and has ComputeToken hash the application id together with it, and Create
 * then checks that a token came out. A digest failure shows only as an empty m_token, so code that
 * calls the constructor directly has to check the token's size itself.
 */
#include "client/core/auth/ApplicationIdCredentials.h"

#include "client/core/util/TokenEncoding.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <climits>
#include <utility>

namespace nolva::client::core::auth
{

void ApplicationIdCredentials::Describe(net::object::ClassDescription<ApplicationIdCredentials>& description)
{
    description.DisplayName("ApplicationIdCredentials")
        .Base<Credentials>()
        .WireName("kestrune.nolva.server.core.auth.ApplicationIdCredentials")
        .Property("m_token", &ApplicationIdCredentials::m_token)
        .Property("m_clientId", &ApplicationIdCredentials::m_clientId)
        .Property("m_version", &ApplicationIdCredentials::m_version);
}

ApplicationIdCredentials::ApplicationIdCredentials(const std::string& applicationId,
                                                   std::vector<std::uint8_t> clientId)
    : m_clientId(std::move(clientId)), m_version(kVersion)
{
    std::uint8_t token[kTokenSize];
    // The array is uninitialised until the digest succeeds, so it is copied only then.
    if (ComputeToken(applicationId, m_clientId, token))
    {
        m_token.assign(token, token + kTokenSize);
    }
}

bool ApplicationIdCredentials::ComputeToken(std::string_view applicationId,
                                            const std::vector<std::uint8_t>& clientId,
                                            std::uint8_t (&token)[kTokenSize])
{
    // No separator or length goes between the parts: a 10-byte application id and a 64-byte client
    // id are hashed as 74 bytes, in that order.
    std::vector<std::uint8_t> input(applicationId.begin(), applicationId.end());
    input.insert(input.end(), clientId.begin(), clientId.end());
    const bool computed = util::ComputeSha512(input.data(), input.size(), token) != nullptr;
    OPENSSL_cleanse(input.data(), input.size());
    return computed;
}

std::shared_ptr<ApplicationIdCredentials> ApplicationIdCredentials::Create(const std::string& applicationId,
                                                                           std::uint32_t clientIdLength)
{
    // RAND_bytes takes its count as an int, so a length above INT_MAX would not survive the cast
    // below.
    if (clientIdLength > static_cast<std::uint32_t>(INT_MAX))
    {
        return nullptr;
    }
    std::vector<std::uint8_t> clientId(clientIdLength, 0);
    // Length 0 skips the generator, and the token then covers the application id alone.
    if (clientIdLength > 0 && RAND_bytes(clientId.data(), static_cast<int>(clientIdLength)) != 1)
    {
        return nullptr;
    }
    auto credentials = std::make_shared<ApplicationIdCredentials>(applicationId, std::move(clientId));
    if (credentials->m_token.size() != kTokenSize)
    {
        return nullptr;
    }
    return credentials;
}

} // namespace nolva::client::core::auth
