// The access tokens the development server's HTTP endpoint accepts, each standing for one user: a token
// posted to the endpoint is looked up here, in time that does not depend on which token, if any, it is.
#pragma once

#include "client/core/UID.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::devserver
{

// Holds only SHA-256 digests of the tokens, never the tokens. Single-threaded; never logs.
class AccessTokenTable
{
public:
    // How two digests are compared; the default is crypto::ConstantTimeEquals (tests count the calls).
    using Equals = bool (*)(std::string_view, std::string_view);
    static Equals DefaultEquals();

    // Each distinct non-empty token gets a fresh user id of random bytes (a repeated token keeps its
    // first). Tokens whose id cannot be drawn are left out: IsComplete tells.
    explicit AccessTokenTable(const std::vector<std::string>& tokens, Equals equals = DefaultEquals());

    // The user of the token, or null. Every entry is compared, whatever matches, so the time tells only
    // how many tokens there are.
    std::shared_ptr<client::core::UID> Find(std::string_view token) const;

    std::size_t GetCount() const { return m_entries.size(); }
    // False when a token was left out because no random bytes could be drawn for its user id.
    bool IsComplete() const { return m_complete; }

private:
    struct Entry
    {
        std::array<std::uint8_t, 32> digest{};
        std::shared_ptr<client::core::UID> uid;
    };

    std::vector<Entry> m_entries;
    Equals m_equals;
    bool m_complete = true;
};

} // namespace nolva::devserver
