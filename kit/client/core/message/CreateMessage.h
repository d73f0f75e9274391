// The create request of the CRUD protocol: make one record of the model class with these property values.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/util/PropertyMap.h"

namespace nolva::client::core::message
{

class CreateMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(CreateMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    CreateMessage() = default;
    // The model class becomes the one type parameter.
    explicit CreateMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass) {}

    // Property values of the new record, by property name.
    util::PropertyMap m_properties;
};

} // namespace nolva::client::core::message
