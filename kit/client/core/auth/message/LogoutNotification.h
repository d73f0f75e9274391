// Announces that a user logged out.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultNotificationMessage.h"

namespace nolva::client::core::auth::message
{

class LogoutNotification : public core::message::DefaultNotificationMessage
{
    NOLVA_OBJECT(LogoutNotification)

public:
    LogoutNotification() = default;

    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::auth::message
