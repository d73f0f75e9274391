// The identifier of something a server owns: the server's identifier and an id of its own, ordered by the
// server first.
#pragma once

#include "client/core/ServerUID.h"
#include "client/core/UID.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace nolva::client::core
{

class ChildUID : public UID
{
    NOLVA_OBJECT(ChildUID)

public:
    ChildUID() = default;
    ChildUID(std::shared_ptr<ServerUID> serverUid, std::int64_t id)
        : m_serverUid(std::move(serverUid)), m_id(id)
    {
    }

    // A missing server identifier orders before a present one.
    std::int32_t Compare(const net::object::Object& other) const override;
    // A missing server identifier prints as "?", since the wire may carry nil there.
    std::ostream& Print(std::ostream& stream) const override;

    std::shared_ptr<ServerUID> m_serverUid;
    // long long, not std::int64_t (long here): the value type must be named "long long".
    long long m_id = 0;
};

} // namespace nolva::client::core
