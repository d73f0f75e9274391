// How the room and replica services refuse a request: the request's own failure class, as the fault plan
// makes it, with the request id and the code, a DEBUG line when there is a detail, and the key set where
// the failure class carries one.
#pragma once

#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "devserver/DevServerLog.h"
#include "devserver/Faults.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace nolva::devserver
{

// Without `Failure` the key goes to a set or delete failure; with it, to that class.
template <class Failure = void, class Request>
std::shared_ptr<net::object::Object> Refuse(const Request& request, std::int32_t code,
                                            const std::string& detail = {}, long long key = 0)
{
    if (!detail.empty())
    {
        NOLVA_LOG_DEBUG(DevServerLogger(), request.GetMetaClass()->GetDisplayName()
                                               << " id " << request.GetRequestId() << " refused with " << code
                                               << ": " << detail);
    }
    std::shared_ptr<net::object::Object> failure = MakeFailure(request, request.GetRequestId(), code);
    if constexpr (std::is_void_v<Failure>)
    {
        if (auto* set = dynamic_cast<client::core::message::SetFailedResponse*>(failure.get()))
        {
            set->m_primaryKey = key;
        }
        else if (auto* deleted = dynamic_cast<client::core::message::DeleteFailedResponse*>(failure.get()))
        {
            deleted->m_primaryKey = key;
        }
    }
    else if (auto* typed = dynamic_cast<Failure*>(failure.get()))
    {
        typed->m_primaryKey = key;
    }
    return failure;
}

} // namespace nolva::devserver
