#include "devserver/Faults.h"

#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/RegisterFailedResponse.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/RequestMessage.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "devserver/FailureAnswer.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace nolva::devserver
{

namespace
{

namespace core_message = client::core::message;
using net::object::MetaClass;
using net::object::MetaClassT;

template <class Failure>
std::shared_ptr<net::object::Object> PlainFailure(const net::object::Object&, std::int32_t requestId,
                                                  std::int32_t errorCode)
{
    return FailureTo<Failure>(requestId, errorCode);
}

template <class Failure>
std::shared_ptr<net::object::Object> ParameterFailure(const net::object::Object& request,
                                                      std::int32_t requestId, std::int32_t errorCode)
{
    auto failure = std::make_shared<Failure>();
    if (const auto* parameters = dynamic_cast<const core_message::ParameterMessage*>(&request))
    {
        failure->m_parameterClasses = parameters->m_parameterClasses;
    }
    failure->m_requestId = requestId;
    failure->m_errorCode = errorCode;
    return failure;
}

using FailureMaker = std::function<std::shared_ptr<net::object::Object>(const net::object::Object&,
                                                                        std::int32_t, std::int32_t)>;

const std::vector<std::pair<const MetaClass*, FailureMaker>>& FailureClasses()
{
    using namespace client::core::auth::message;
    using namespace client::core::session::message;
    namespace room_message = client::room::message;
    namespace match_message = client::match::room::message;
    static const std::vector<std::pair<const MetaClass*, FailureMaker>> table = {
        {MetaClassT<LoginMessage>::GetInstance(), PlainFailure<LoginFailedResponse>},
        {MetaClassT<RegisterMessage>::GetInstance(), PlainFailure<RegisterFailedResponse>},
        {MetaClassT<RestoreSessionMessage>::GetInstance(), PlainFailure<RestoreSessionFailedResponse>},
        {MetaClassT<SessionChallengeMessage>::GetInstance(), PlainFailure<SessionChallengeFailedResponse>},
        {MetaClassT<core_message::CreateMessage>::GetInstance(),
         ParameterFailure<core_message::CreateFailedResponse>},
        {MetaClassT<core_message::SetMessage>::GetInstance(),
         ParameterFailure<core_message::SetFailedResponse>},
        {MetaClassT<core_message::SetByMessage>::GetInstance(),
         ParameterFailure<core_message::SetByFailedResponse>},
        {MetaClassT<core_message::DeleteMessage>::GetInstance(),
         ParameterFailure<core_message::DeleteFailedResponse>},
        {MetaClassT<core_message::DeleteByMessage>::GetInstance(),
         ParameterFailure<core_message::DeleteByFailedResponse>},
        {MetaClassT<core_message::SearchMessage>::GetInstance(),
         ParameterFailure<core_message::SearchFailedResponse>},
        {MetaClassT<room_message::RoomCreateMessage>::GetInstance(),
         ParameterFailure<core_message::CreateFailedResponse>},
        {MetaClassT<room_message::RoomJoinMessage>::GetInstance(),
         ParameterFailure<room_message::RoomJoinFailedResponse>},
        {MetaClassT<match_message::MatchRoomJoinMessage>::GetInstance(),
         ParameterFailure<room_message::RoomJoinFailedResponse>},
        {MetaClassT<room_message::RoomLeaveMessage>::GetInstance(),
         ParameterFailure<room_message::RoomLeaveFailedResponse>},
        {MetaClassT<room_message::RoomSetMemberMessage>::GetInstance(),
         ParameterFailure<room_message::RoomSetMemberFailedResponse>},
        {MetaClassT<match_message::MatchRoomKickMessage>::GetInstance(),
         ParameterFailure<match_message::MatchRoomKickFailedResponse>},
        {MetaClassT<client::replica::message::ReplicaCreateMessage>::GetInstance(),
         ParameterFailure<core_message::CreateFailedResponse>},
        {MetaClassT<client::replica::message::ReplicaSetMessage>::GetInstance(),
         ParameterFailure<core_message::SetFailedResponse>},
    };
    return table;
}

} // namespace

void FaultPlan::Set(const MetaClass* requestClass, Fault fault)
{
    if (requestClass == nullptr)
    {
        return;
    }
    if (fault.kind == Fault::Kind::kNone)
    {
        m_faults.erase(requestClass);
        return;
    }
    m_faults[requestClass] = fault;
}

void FaultPlan::ClearAll()
{
    m_faults.clear();
    m_closeAfter = 0;
    m_httpFault = {};
}

const Fault* FaultPlan::Find(const MetaClass* requestClass) const
{
    const auto found = m_faults.find(requestClass);
    return found != m_faults.end() ? &found->second : nullptr;
}

std::optional<std::int32_t> RequestIdOf(const net::object::Object& message)
{
    if (const auto* request = dynamic_cast<const core_message::RequestMessage*>(&message))
    {
        return request->GetRequestId();
    }
    return std::nullopt;
}

std::shared_ptr<net::object::Object> MakeFailure(const net::object::Object& request, std::int32_t requestId,
                                                 std::int32_t errorCode)
{
    const MetaClass* requestClass = request.GetMetaClass();
    // A generic request whose parameter classes did not all arrive gets the plain failure, which needs none.
    if (const auto* parameters = dynamic_cast<const core_message::ParameterMessage*>(&request);
        parameters != nullptr &&
        std::find(parameters->m_parameterClasses.begin(), parameters->m_parameterClasses.end(), nullptr) !=
            parameters->m_parameterClasses.end())
    {
        return std::make_shared<core_message::DefaultFailureMessage>(requestId, errorCode);
    }
    for (const auto& [klass, make] : FailureClasses())
    {
        if (klass == requestClass)
        {
            return make(request, requestId, errorCode);
        }
    }
    return std::make_shared<core_message::DefaultFailureMessage>(requestId, errorCode);
}

std::shared_ptr<net::object::Object> MakeWrongClassAnswer(const net::object::Object& request,
                                                          std::int32_t requestId)
{
    using client::core::session::message::SessionChallengeMessage;
    using client::core::session::message::SessionChallengeResponse;
    using client::core::time::message::SyncTimeResponse;
    if (request.GetMetaClass() == MetaClassT<SessionChallengeMessage>::GetInstance())
    {
        auto answer = std::make_shared<SyncTimeResponse>();
        answer->m_requestId = requestId;
        return answer;
    }
    auto answer = std::make_shared<SessionChallengeResponse>();
    answer->m_requestId = requestId;
    return answer;
}

std::shared_ptr<net::object::Object> MakeAnswerWithoutModel(const net::object::Object& request,
                                                            std::int32_t requestId)
{
    using client::replica::message::ReplicaCreateMessage;
    using client::replica::message::ReplicaCreateResponse;
    std::shared_ptr<core_message::CreateResponse> answer;
    if (request.GetMetaClass() == MetaClassT<ReplicaCreateMessage>::GetInstance())
    {
        answer = std::make_shared<ReplicaCreateResponse>();
    }
    else if (request.GetMetaClass() == MetaClassT<core_message::CreateMessage>::GetInstance())
    {
        answer = std::make_shared<core_message::CreateResponse>();
    }
    else
    {
        return nullptr;
    }
    if (const auto* parameters = dynamic_cast<const core_message::ParameterMessage*>(&request))
    {
        answer->m_parameterClasses = parameters->m_parameterClasses;
    }
    answer->m_requestId = requestId;
    return answer;
}

bool PutNullValue(net::object::Object& request, std::int32_t key)
{
    if (auto* create = dynamic_cast<client::replica::message::ReplicaCreateMessage*>(&request))
    {
        create->m_properties.insert_or_assign(key, nullptr);
        return true;
    }
    if (auto* set = dynamic_cast<client::replica::message::ReplicaSetMessage*>(&request))
    {
        set->m_properties.insert_or_assign(key, nullptr);
        return true;
    }
    return false;
}

} // namespace nolva::devserver
