// libFuzzer target of the HTTP session login's text handling. Bit 0 of the first byte chooses:
// 0: the reply scanner over the rest of the input, checked against a reference model written another way
//    (a quote-toggling tokenizer, then pairing), result and all three fields;
// 1: the request body for the rest of the input as the token, which must read back to the token through
//    a JSON string reader and hold no raw control byte.
#include "client/ingame/auth/HttpSessionAuthContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using client::ingame::auth::HttpSessionAuthContext;
using client::ingame::auth::SessionRestoreInfo;

bool ReferenceScan(const std::string& body, SessionRestoreInfo& info)
{
    std::vector<std::string> tokens;
    bool inside = false;
    std::string current;
    for (const char c : body)
    {
        if (c == '"')
        {
            if (inside)
            {
                tokens.push_back(current);
                current.clear();
            }
            inside = !inside;
        }
        else if (inside)
        {
            current += c;
        }
    }
    int recognised = 0;
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
    {
        const std::string& key = tokens[i];
        std::string* target = key == "session_id"         ? &info.m_sessionId
                              : key == "session_password" ? &info.m_sessionPassword
                              : key == "nonce"            ? &info.m_nonce
                                                          : nullptr;
        if (target != nullptr)
        {
            *target = tokens[i + 1];
            if (++recognised == 3)
            {
                return true;
            }
        }
    }
    return false;
}

// The string value of {"access_token":"..."} with JSON escapes read; nothing when malformed.
std::optional<std::string> ReadToken(const std::string& body)
{
    const std::string prefix = "{\"access_token\":\"";
    if (body.compare(0, prefix.size(), prefix) != 0 || body.size() < prefix.size() + 2 ||
        body.compare(body.size() - 2, 2, "\"}") != 0)
    {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = prefix.size(); i < body.size() - 2; ++i)
    {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c < 0x20 || c == '"')
        {
            return std::nullopt;
        }
        if (c != '\\')
        {
            out += body[i];
            continue;
        }
        if (++i >= body.size() - 2)
        {
            return std::nullopt;
        }
        if (body[i] == '"' || body[i] == '\\')
        {
            out += body[i];
        }
        else if (body[i] == 'u' && i + 4 < body.size() - 2)
        {
            out += static_cast<char>(std::strtol(body.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 4;
        }
        else
        {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace nolva::fuzz;
    if (size == 0)
    {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0)
    {
        SessionRestoreInfo scanned;
        SessionRestoreInfo reference;
        const bool ok = HttpSessionAuthContext::ParseSessionResponse(text, scanned);
        if (ok != ReferenceScan(text, reference) || scanned.m_sessionId != reference.m_sessionId ||
            scanned.m_sessionPassword != reference.m_sessionPassword || scanned.m_nonce != reference.m_nonce)
        {
            std::abort();
        }
    }
    else
    {
        const std::optional<std::string> back = ReadToken(HttpSessionAuthContext::BuildRequestBody(text));
        if (!back.has_value() || *back != text)
        {
            std::abort();
        }
    }
    return 0;
}
