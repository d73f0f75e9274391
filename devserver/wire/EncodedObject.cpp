#include "devserver/wire/EncodedObject.h"

namespace nolva::devserver
{

void EncodedObject::Describe(net::object::ClassDescription<EncodedObject>& description)
{
    // Local to this process: a name no peer's class is hashed from.
    description.DisplayName("EncodedObject").WireName("nolva.devserver.EncodedObject");
}

const net::object::MetaClass* ShownClassOf(const net::object::Object& message)
{
    const auto* encoded = dynamic_cast<const EncodedObject*>(&message);
    return encoded != nullptr && encoded->GetShownClass() != nullptr ? encoded->GetShownClass()
                                                                     : message.GetMetaClass();
}

} // namespace nolva::devserver
