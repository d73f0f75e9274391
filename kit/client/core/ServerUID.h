// The identifier of a server: one signed 64-bit id, ordered numerically.
#pragma once

#include "client/core/UID.h"

#include <cstdint>

namespace nolva::client::core
{

class ServerUID : public UID
{
    NOLVA_OBJECT(ServerUID)

public:
    ServerUID() = default;
    explicit ServerUID(std::int64_t id) : m_id(id) {}

    std::int32_t Compare(const net::object::Object& other) const override;
    std::ostream& Print(std::ostream& stream) const override;

    // long long, not std::int64_t (long here): the value type must be named "long long".
    long long m_id = 0;
};

} // namespace nolva::client::core
