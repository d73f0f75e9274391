// The set-by request of the CRUD protocol: set these properties of every record that meets the condition.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/util/PropertyMap.h"

#include <memory>

namespace nolva::client::core::message
{

class SetByMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(SetByMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    SetByMessage() = default;
    // The model class becomes the one type parameter.
    explicit SetByMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass) {}

    // The records to change.
    std::shared_ptr<model::manager::filter::Condition> m_filter;
    // The properties to set, by property name.
    util::PropertyMap m_properties;
};

} // namespace nolva::client::core::message
