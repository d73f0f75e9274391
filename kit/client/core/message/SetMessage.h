// The set request of the CRUD protocol: set these properties of the record with this primary key.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/util/PropertyMap.h"

namespace nolva::client::core::message
{

class SetMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(SetMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    SetMessage() = default;
    // The model class becomes the one type parameter.
    explicit SetMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass) {}

    long long m_primaryKey = 0;
    // The properties to set, by property name.
    util::PropertyMap m_properties;
};

} // namespace nolva::client::core::message
