// The node room of the match service: a directory room with its record key and the match-room attributes
// that the joinable search selects on. The directory never carries the password itself.
#pragma once

#include "client/node/model/NodeRoom.h"
#include "net/object/WrapperObjectImpl.h"

#include <cstdint>
#include <memory>

namespace nolva::client::match::node::model
{

class MatchServerNodeRoom : public client::node::model::NodeRoom
{
    NOLVA_OBJECT(MatchServerNodeRoom)

public:
    std::int64_t GetPrimaryKey() const override { return m_primaryKey; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_primaryKey = primaryKey; }
    virtual bool IsPasswordProtected() const { return m_isPasswordProtected; }
    virtual void SetPasswordProtected(bool isPasswordProtected)
    {
        m_isPasswordProtected = isPasswordProtected;
    }
    virtual bool IsJoinable() const { return m_isJoinable; }
    virtual void SetJoinable(bool isJoinable) { m_isJoinable = isJoinable; }
    virtual std::int32_t GetState() const { return m_state; }
    virtual void SetState(std::int32_t state) { m_state = state; }

    long long m_primaryKey = 0;
    bool m_isPasswordProtected = false;
    bool m_isJoinable = false;
    // Passed on unchanged.
    std::int32_t m_state = 0;
    // Null when the room has none; nil on the wire, never an empty text.
    std::shared_ptr<net::object::StringObject> m_name;
};

} // namespace nolva::client::match::node::model
