// The answer to a session restore: the identifier of the restored session.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::core::session::message
{

class RestoreSessionResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(RestoreSessionResponse)

public:
    RestoreSessionResponse() = default;

    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::session::message
