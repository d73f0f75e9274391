// The node of the match service: a node with the primary key of its record in the master server's
// directory.
#pragma once

#include "client/node/model/Node.h"

#include <cstdint>

namespace nolva::client::match::node::model
{

class MatchServerNode : public client::node::model::Node
{
    NOLVA_OBJECT(MatchServerNode)

public:
    MatchServerNode() = default;

    virtual std::int64_t GetPrimaryKey() const { return m_primaryKey; }
    virtual void SetPrimaryKey(std::int64_t primaryKey) { m_primaryKey = primaryKey; }

    long long m_primaryKey = 0;
};

} // namespace nolva::client::match::node::model
