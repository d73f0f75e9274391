// What a session client keeps about its session: the identifier of the restored session.
#pragma once

#include "client/core/UID.h"

#include <memory>

namespace nolva::client::core::session
{

class SessionData
{
public:
    virtual const std::shared_ptr<UID>& GetUid() const = 0;
    virtual void SetUid(std::shared_ptr<UID> uid) = 0;

protected:
    // Always owned by a shared pointer made for the concrete class, so no virtual destructor is needed;
    // protected so that deleting through this interface does not compile.
    ~SessionData() = default;
};

} // namespace nolva::client::core::session
