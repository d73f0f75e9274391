// The answers the fault modes make: a request's own failure class where the protocol has one (with the
// request's parameter classes), DefaultFailureMessage otherwise, a response of an unrelated class, a create
// answer without its model; and the null value a fault puts into a replica request's map.
#include "devserver/Faults.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/UserUID.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/ResponseMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/model/Replica.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "net/object/NumberImpl.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::devserver::test
{
namespace
{

using net::object::MetaClass;
using net::object::MetaClassT;
namespace core_message = client::core::message;

struct FailureCase
{
    const char* name;
    std::function<std::shared_ptr<net::object::Object>()> request;
    const MetaClass* failureClass;
};

TEST(FaultsTest, FailuresComeInTheRequestsOwnClass)
{
    client::core::RegisterCoreClasses();
    const MetaClass* model = MetaClassT<client::core::UserUID>::GetInstance();
    const FailureCase cases[] = {
        {"login", [] { return std::make_shared<client::core::auth::message::LoginMessage>(); },
         MetaClassT<client::core::auth::message::LoginFailedResponse>::GetInstance()},
        {"create", [model] { return std::make_shared<core_message::CreateMessage>(model); },
         MetaClassT<core_message::CreateFailedResponse>::GetInstance()},
        {"get (no failure class of its own)",
         [model] { return std::make_shared<core_message::GetMessage_>(model); },
         MetaClassT<core_message::DefaultFailureMessage>::GetInstance()},
        {"sync time", [] { return std::make_shared<client::core::time::message::SyncTimeMessage>(); },
         MetaClassT<core_message::DefaultFailureMessage>::GetInstance()},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto request = c.request();
        const auto failure = MakeFailure(*request, 17, 1234);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->GetMetaClass(), c.failureClass);
        const auto* asFailure = dynamic_cast<const core_message::FailureMessage*>(failure.get());
        ASSERT_NE(asFailure, nullptr);
        EXPECT_EQ(asFailure->GetRequestId(), 17);
        EXPECT_EQ(asFailure->GetErrorCode(), 1234);
    }
    const auto created = MakeFailure(core_message::CreateMessage(model), 1, 2);
    EXPECT_EQ(static_cast<const core_message::CreateFailedResponse&>(*created).m_parameterClasses,
              (std::vector<const MetaClass*>{model}));
}

TEST(FaultsTest, ReplicaRequestsFailInTheirOwnClassWithTheirParameterClass)
{
    client::replica::RegisterReplicaClasses();
    const MetaClass* replica = MetaClassT<client::replica::model::Replica>::GetInstance();
    const FailureCase cases[] = {
        {"replica create",
         [replica] { return std::make_shared<client::replica::message::ReplicaCreateMessage>(replica); },
         MetaClassT<core_message::CreateFailedResponse>::GetInstance()},
        {"replica set",
         [replica] { return std::make_shared<client::replica::message::ReplicaSetMessage>(replica); },
         MetaClassT<core_message::SetFailedResponse>::GetInstance()},
        {"replica delete", [replica] { return std::make_shared<core_message::DeleteMessage>(replica); },
         MetaClassT<core_message::DeleteFailedResponse>::GetInstance()},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto failure = MakeFailure(*c.request(), 8, 6003);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->GetMetaClass(), c.failureClass);
        const auto* asFailure = dynamic_cast<const core_message::FailureMessage*>(failure.get());
        ASSERT_NE(asFailure, nullptr);
        EXPECT_EQ(asFailure->GetRequestId(), 8);
        EXPECT_EQ(asFailure->GetErrorCode(), 6003);
        const auto* generic = dynamic_cast<const core_message::ParameterMessage*>(failure.get());
        ASSERT_NE(generic, nullptr);
        EXPECT_EQ(generic->m_parameterClasses, (std::vector<const MetaClass*>{replica}));
    }
}

TEST(FaultsTest, RoomRequestsFailInTheirOwnClassWithTheirParameterClass)
{
    client::match::RegisterMatchClasses();
    namespace room_message = client::room::message;
    namespace match_message = client::match::room::message;
    const MetaClass* room = MetaClassT<client::match::room::model::CustomizableMatchRoom>::GetInstance();
    const FailureCase cases[] = {
        {"room create", [room] { return std::make_shared<room_message::RoomCreateMessage>(room); },
         MetaClassT<core_message::CreateFailedResponse>::GetInstance()},
        {"join", [room] { return std::make_shared<room_message::RoomJoinMessage>(room); },
         MetaClassT<room_message::RoomJoinFailedResponse>::GetInstance()},
        {"match join", [room] { return std::make_shared<match_message::MatchRoomJoinMessage>(room); },
         MetaClassT<room_message::RoomJoinFailedResponse>::GetInstance()},
        {"leave", [room] { return std::make_shared<room_message::RoomLeaveMessage>(room); },
         MetaClassT<room_message::RoomLeaveFailedResponse>::GetInstance()},
        {"set member", [room] { return std::make_shared<room_message::RoomSetMemberMessage>(room); },
         MetaClassT<room_message::RoomSetMemberFailedResponse>::GetInstance()},
        {"kick", [room] { return std::make_shared<match_message::MatchRoomKickMessage>(room); },
         MetaClassT<match_message::MatchRoomKickFailedResponse>::GetInstance()},
        {"relay (no failure class of its own)",
         [] { return std::make_shared<room_message::RoomRelayMessage>(); },
         MetaClassT<core_message::DefaultFailureMessage>::GetInstance()},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto failure = MakeFailure(*c.request(), 5, 5004);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->GetMetaClass(), c.failureClass);
        const auto* asFailure = dynamic_cast<const core_message::FailureMessage*>(failure.get());
        ASSERT_NE(asFailure, nullptr);
        EXPECT_EQ(asFailure->GetRequestId(), 5);
        EXPECT_EQ(asFailure->GetErrorCode(), 5004);
        if (const auto* generic = dynamic_cast<const core_message::ParameterMessage*>(failure.get()))
        {
            EXPECT_EQ(generic->m_parameterClasses, (std::vector<const MetaClass*>{room}));
        }
    }
}

TEST(FaultsTest, TheWrongClassIsAResponseThatAnswersSomethingElse)
{
    client::core::RegisterCoreClasses();
    const std::pair<std::shared_ptr<net::object::Object>, const MetaClass*> cases[] = {
        {std::make_shared<client::core::time::message::SyncTimeMessage>(),
         MetaClassT<client::core::time::message::SyncTimeResponse>::GetInstance()},
        {std::make_shared<client::core::session::message::SessionChallengeMessage>(),
         MetaClassT<client::core::session::message::SessionChallengeResponse>::GetInstance()},
    };
    for (const auto& [request, ownResponse] : cases)
    {
        SCOPED_TRACE(request->GetMetaClass()->GetDisplayName());
        const auto answer = MakeWrongClassAnswer(*request, 9);
        const auto* response = dynamic_cast<const core_message::ResponseMessage*>(answer.get());
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->GetRequestId(), 9);
        EXPECT_FALSE(answer->GetMetaClass()->IsSubclassOf(ownResponse));
    }
}

TEST(FaultsTest, TheRequestIdIsReadOnlyFromRequests)
{
    client::core::time::message::SyncTimeMessage request;
    request.m_requestId = 5;
    EXPECT_EQ(RequestIdOf(request), 5);
    EXPECT_EQ(RequestIdOf(core_message::DefaultFailureMessage(5, 1)), std::nullopt);
}

TEST(FaultsTest, ACreateAnswerWithoutItsModelKeepsItsClassIdAndParameterClasses)
{
    client::replica::RegisterReplicaClasses();
    const MetaClass* replica = MetaClassT<client::replica::model::Replica>::GetInstance();
    const MetaClass* room = MetaClassT<client::match::room::model::CustomizableMatchRoom>::GetInstance();
    struct Case
    {
        const char* name;
        std::shared_ptr<net::object::Object> request;
        // Null: no such answer.
        const MetaClass* answerClass;
        const MetaClass* parameter;
    };
    const Case cases[] = {
        {"replica create", std::make_shared<client::replica::message::ReplicaCreateMessage>(replica),
         MetaClassT<client::replica::message::ReplicaCreateResponse>::GetInstance(), replica},
        {"record create", std::make_shared<core_message::CreateMessage>(room),
         MetaClassT<core_message::CreateResponse>::GetInstance(), room},
        {"a set", std::make_shared<client::replica::message::ReplicaSetMessage>(replica), nullptr, nullptr},
        {"a room create", std::make_shared<client::room::message::RoomCreateMessage>(room), nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto answer = MakeAnswerWithoutModel(*c.request, 12);
        if (c.answerClass == nullptr)
        {
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetMetaClass(), c.answerClass);
        const auto& response = dynamic_cast<const core_message::CreateResponse&>(*answer);
        EXPECT_EQ(response.m_requestId, 12);
        EXPECT_EQ(response.m_model, nullptr);
        EXPECT_EQ(response.m_parameterClasses, std::vector<const MetaClass*>{c.parameter});
    }
}

TEST(FaultsTest, ANullValueGoesIntoReplicaRequestsOnly)
{
    client::replica::RegisterReplicaClasses();
    const MetaClass* replica = MetaClassT<client::replica::model::Replica>::GetInstance();
    client::replica::message::ReplicaCreateMessage create(replica);
    create.m_properties = {{1, std::make_shared<net::object::Int32Number>(1)},
                           {2, std::make_shared<net::object::Int32Number>(2)}};
    client::replica::message::ReplicaSetMessage set(replica);
    client::core::time::message::SyncTimeMessage other;
    // Over an entry the map held, and as a new entry.
    EXPECT_TRUE(PutNullValue(create, 2));
    EXPECT_TRUE(PutNullValue(set, 7));
    EXPECT_FALSE(PutNullValue(other, 7));
    ASSERT_EQ(create.m_properties.size(), 2u);
    EXPECT_NE(create.m_properties.at(1), nullptr);
    EXPECT_EQ(create.m_properties.at(2), nullptr);
    ASSERT_EQ(set.m_properties.size(), 1u);
    EXPECT_EQ(set.m_properties.at(7), nullptr);
}

} // namespace
} // namespace nolva::devserver::test
