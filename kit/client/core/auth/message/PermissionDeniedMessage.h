// A refusal naming the user and the class of the refused message.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "net/object/MetaClass.h"

namespace nolva::client::core::auth::message
{

class PermissionDeniedMessage : public core::message::DefaultFailureMessage
{
    NOLVA_OBJECT(PermissionDeniedMessage)

public:
    PermissionDeniedMessage() = default;

    std::shared_ptr<UID> m_uid;
    const net::object::MetaClass* m_messageType = nullptr;
};

} // namespace nolva::client::core::auth::message
