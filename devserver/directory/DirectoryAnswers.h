// What the directory service's two source files share: its model classes, how a request is admitted on
// the master listener, and how answers and refusals are made. Internal to the devserver.
#pragma once

#include "client/core/UID.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "devserver/Connection.h"
#include "devserver/DevServerLog.h"
#include "devserver/Faults.h"
#include "devserver/directory/DirectoryService.h"
#include "devserver/store/StoreError.h"
#include "net/object/MetaClassT.h"

#include <memory>

namespace nolva::devserver::directory
{

inline const net::object::MetaClass* NodeClass()
{
    return net::object::MetaClassT<DirectoryService::NodeModel>::GetInstance();
}
inline const net::object::MetaClass* NodeRoomClass()
{
    return net::object::MetaClassT<DirectoryService::NodeRoomModel>::GetInstance();
}

inline bool SameUid(const client::core::UID* a, const client::core::UID* b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

// The directory lives on the master listener; reads need no more than the server's login rule, changes a
// node administrator.
inline store::StoreError Admission(const Connection& connection, bool change)
{
    if (connection.GetTransport() != Transport::kMasterTcp)
    {
        return store::Fail(client::core::error::IncorrectMessageType, "the room listeners keep no directory");
    }
    if (change && !connection.IsNodeAdmin())
    {
        return store::Fail(client::core::error::PermissionDenied, "not a node administrator");
    }
    return {};
}

template <class Answer, class Request>
std::shared_ptr<Answer> AnswerTo(const Request& request)
{
    auto answer = std::make_shared<Answer>();
    answer->m_parameterClasses = request.m_parameterClasses;
    answer->m_requestId = request.m_requestId;
    return answer;
}

// The request's own failure class, the key set where the class has one.
template <class Request>
std::shared_ptr<net::object::Object> Refuse(const Request& request, const store::StoreError& failure)
{
    NOLVA_LOG_DEBUG(DevServerLogger(), request.GetMetaClass()->GetDisplayName()
                                           << " id " << request.m_requestId << " refused with "
                                           << failure.code << ": " << failure.detail);
    std::shared_ptr<net::object::Object> answer = MakeFailure(request, request.m_requestId, failure.code);
    if constexpr (requires { request.m_primaryKey; })
    {
        if (auto* set = dynamic_cast<client::core::message::SetFailedResponse*>(answer.get()))
        {
            set->m_primaryKey = request.m_primaryKey;
        }
        if (auto* removed = dynamic_cast<client::core::message::DeleteFailedResponse*>(answer.get()))
        {
            removed->m_primaryKey = request.m_primaryKey;
        }
    }
    return answer;
}

} // namespace nolva::devserver::directory
