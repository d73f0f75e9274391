// Announces that a user logged in.
// A wire class of the object model: the object stream creates it by class id when it arrives.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultNotificationMessage.h"

namespace nolva::client::core::auth::message
{

class LoginNotification : public core::message::DefaultNotificationMessage
{
    NOLVA_OBJECT(LoginNotification)

public:
    LoginNotification() = default;

    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::auth::message
