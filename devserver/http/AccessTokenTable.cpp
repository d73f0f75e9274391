/*
 * Turns token strings into pairs of digest and user id once, in the constructor, and answers a
 * lookup by hashing the given token the same way and walking the pairs. Since both sides are
 * hashed first, a comparison runs over 32 bytes whatever the token's length. Entries do not change
 * after construction, so a token keeps its user for the table's lifetime.
 */
#include "devserver/http/AccessTokenTable.h"

#include "devserver/Crypto.h"
#include "devserver/login/AuthService.h"

#include <openssl/sha.h>

#include <algorithm>

namespace nolva::devserver
{

namespace
{

std::array<std::uint8_t, 32> DigestOf(std::string_view token)
{
    std::array<std::uint8_t, 32> digest{};
    static_assert(SHA256_DIGEST_LENGTH == 32);
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    return digest;
}

// The view borrows the array's bytes, so it must not outlive the digest.
std::string_view View(const std::array<std::uint8_t, 32>& digest)
{
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

bool EqualsInConstantTime(std::string_view a, std::string_view b) { return crypto::ConstantTimeEquals(a, b); }

} // namespace

AccessTokenTable::Equals AccessTokenTable::DefaultEquals() { return &EqualsInConstantTime; }

AccessTokenTable::AccessTokenTable(const std::vector<std::string>& tokens, Equals equals)
    : m_equals(equals != nullptr ? equals : DefaultEquals())
{
    for (const std::string& token : tokens)
    {
        if (token.empty())
        {
            continue;
        }
        Entry entry;
        entry.digest = DigestOf(token);
        // Tokens "a", "b", "a" give two entries: the third has the first's digest and draws no id.
        if (std::any_of(m_entries.begin(), m_entries.end(),
                        [&](const Entry& e) { return e.digest == entry.digest; }))
        {
            continue;
        }
        entry.uid = AuthService::NewUserUid();
        if (entry.uid == nullptr)
        {
            // The loop goes on, so later tokens can still get an entry.
            m_complete = false;
            continue;
        }
        m_entries.push_back(std::move(entry));
    }
}

std::shared_ptr<client::core::UID> AccessTokenTable::Find(std::string_view token) const
{
    if (token.empty())
    {
        return nullptr;
    }
    const std::array<std::uint8_t, 32> digest = DigestOf(token);
    std::shared_ptr<client::core::UID> found;
    for (const Entry& entry : m_entries)
    {
        // No early exit: the walk takes as long for the first token as for none.
        const bool match = m_equals(View(entry.digest), View(digest));
        if (match && found == nullptr)
        {
            found = entry.uid;
        }
    }
    return found;
}

} // namespace nolva::devserver
