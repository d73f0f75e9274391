// The identifier of a user: an opaque byte string, ordered lexicographically as unsigned bytes.
#pragma once

#include "client/core/UID.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace nolva::client::core
{

class UserUID : public UID
{
    NOLVA_OBJECT(UserUID)

public:
    UserUID() = default;
    explicit UserUID(std::vector<std::uint8_t> id) : m_id(std::move(id)) {}

    std::int32_t Compare(const net::object::Object& other) const override;
    // The bytes as two lower-case hexadecimal digits each.
    std::ostream& Print(std::ostream& stream) const override;

    std::vector<std::uint8_t> m_id;
};

} // namespace nolva::client::core
