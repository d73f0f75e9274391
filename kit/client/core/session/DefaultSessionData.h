// The session data a session client starts with: the uid alone, empty at construction.
#pragma once

#include "client/core/session/SessionData.h"

#include <memory>
#include <utility>

namespace nolva::client::core::session
{

class DefaultSessionData final : public SessionData
{
public:
    const std::shared_ptr<UID>& GetUid() const override { return m_uid; }
    void SetUid(std::shared_ptr<UID> uid) override { m_uid = std::move(uid); }

private:
    std::shared_ptr<UID> m_uid;
};

} // namespace nolva::client::core::session
