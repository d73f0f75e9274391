/*
 * Stores which fault applies to which request class and builds the malformed messages that some
 * faults need. A class is in the map only while a real fault is set for it, so a lookup gives
 * either something to act on or null. The free functions do not consult the plan: they work on the
 * request they are given, two building an answer and the third changing the request itself.
 */
#include "devserver/Faults.h"

#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"

namespace nolva::devserver
{

namespace
{

namespace core_message = client::core::message;
using net::object::MetaClass;
using net::object::MetaClassT;

} // namespace

void FaultPlan::Set(const MetaClass* requestClass, Fault fault)
{
    // A null class never becomes a key, so Find(nullptr) always gives null.
    if (requestClass == nullptr)
    {
        return;
    }
    // kNone is kept as no entry at all, so a non-null result of Find always means a real fault.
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
    // Points into the map: good until the class's entry is erased, and a later Set for the class
    // changes the fault behind it.
    return found != m_faults.end() ? &found->second : nullptr;
}

std::shared_ptr<net::object::Object> MakeWrongClassAnswer(const net::object::Object& request,
                                                          std::int32_t requestId)
{
    using client::core::session::message::SessionChallengeMessage;
    using client::core::session::message::SessionChallengeResponse;
    using client::core::time::message::SyncTimeResponse;
    // SessionChallengeResponse serves as the wrong class except for the challenge, which it would
    // rightly answer; there a SyncTimeResponse takes its place.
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
        // A plain insert would keep a value already under the key, and the map would hold no null.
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
