/*
 * Describes the record base without a primary key property, since Model declares only accessors
 * for the key and no field.
 */
#include "client/core/model/Model.h"

namespace nolva::client::core::model
{

void Model::Describe(net::object::ClassDescription<Model>& description)
{
    description.DisplayName("Model").Base<net::object::Object>().WireName(
        "kestrune.nolva.server.core.model.Model");
}

} // namespace nolva::client::core::model
