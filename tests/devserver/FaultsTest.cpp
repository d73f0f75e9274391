// The answers the fault modes make: a response of an unrelated class, a create answer without its model;
// and the null value a fault puts into a replica request's map.
#include "devserver/Faults.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/ResponseMessage.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/model/Replica.h"
#include "client/room/message/RoomCreateMessage.h"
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

// Calls the fault helpers directly, with no server or connection between. MakeWrongClassAnswer and
// MakeAnswerWithoutModel take a request and a request id and return the faulty answer, while
// PutNullValue changes the request it is given and reports whether it could. Each test registers
// the classes it needs before it uses them, so it can also run alone.
TEST(FaultsTest, TheWrongClassIsAResponseThatAnswersSomethingElse)
{
    client::core::RegisterCoreClasses();
    // Each request is paired with the class that would answer it properly. Two pairs are needed: a
    // helper that always returned a SyncTimeResponse would pass the second and fail the first.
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
        // The faulty answer must still carry the id it was given, so that it can be matched to its
        // request and fails by its class alone.
        EXPECT_EQ(response->GetRequestId(), 9);
        // Rules out classes derived from the proper response as well, since a cast to that
        // response would accept them.
        EXPECT_FALSE(answer->GetMetaClass()->IsSubclassOf(ownResponse));
    }
}

// A plain create and a replica create get such an answer, each in its own response class. A set
// and a room create get null, although the latter is a create by name.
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
        // The class the request was made for, expected back as the answer's one parameter class;
        // not read when answerClass is null.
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
            // The checks that follow dereference the answer, which is null here.
            continue;
        }
        ASSERT_NE(answer, nullptr);
        // Compares for the exact class: a plain CreateResponse in reply to a replica create would
        // pass the cast below but fails here.
        EXPECT_EQ(answer->GetMetaClass(), c.answerClass);
        // A cast to a reference throws on a mismatch, so this also requires the replica answer to
        // be a kind of CreateResponse.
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
    // Two entries, so that the test can tell the replaced value at key 2 from the one at key 1,
    // which must survive.
    create.m_properties = {{1, std::make_shared<net::object::Int32Number>(1)},
                           {2, std::make_shared<net::object::Int32Number>(2)}};
    client::replica::message::ReplicaSetMessage set(replica);
    client::core::time::message::SyncTimeMessage other;
    // Over an entry the map held, and as a new entry.
    EXPECT_TRUE(PutNullValue(create, 2));
    EXPECT_TRUE(PutNullValue(set, 7));
    // A message that is no replica request is turned down with false, not with an exception.
    EXPECT_FALSE(PutNullValue(other, 7));
    // Key 2 was replaced, so the size stays 2; the set began empty and gained key 7, so its size
    // is 1. The sizes are asserted before the lookups because at() throws on a missing key.
    ASSERT_EQ(create.m_properties.size(), 2u);
    EXPECT_NE(create.m_properties.at(1), nullptr);
    EXPECT_EQ(create.m_properties.at(2), nullptr);
    ASSERT_EQ(set.m_properties.size(), 1u);
    EXPECT_EQ(set.m_properties.at(7), nullptr);
}

} // namespace
} // namespace nolva::devserver::test
