// The answer to ReplicaCreateMessage: m_model (of the create response) holds the created Replica with
// its id and owner.
#pragma once

#include "client/core/message/CreateResponse.h"

namespace nolva::client::replica::message
{

class ReplicaCreateResponse : public core::message::CreateResponse
{
    NOLVA_OBJECT(ReplicaCreateResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    ReplicaCreateResponse() = default;
    // The model class becomes the one type parameter.
    explicit ReplicaCreateResponse(const net::object::MetaClass* modelClass)
        : core::message::CreateResponse(modelClass)
    {
    }
};

} // namespace nolva::client::replica::message
