// The session client over an in-memory connection: what a restore answer, a failure and a clear do to the
// session data, and that the token goes out unchanged.
#include "client/core/session/SessionClient.h"

#include "support/ClientTestSupport.h"

#include "client/core/ServerUID.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using session::SessionClient;
using session::message::RestoreSessionFailedResponse;
using session::message::RestoreSessionMessage;
using session::message::RestoreSessionResponse;

// Exercises a SessionClient joined to a test connection's channel and request dispatcher.
// SendRestore issues a restore and returns the id it went out under, and a test puts that id into
// the response or failure it delivers, since the answer is paired by it. The effect is then read
// from the client's session data, which holds no uid until a restore succeeds.
class SessionClientTest : public ::testing::Test
{
protected:
    SessionClientTest() { client->Initialize(connection.channel, connection.requestDispatcher); }

    std::int32_t SendRestore(SessionClient::TypedCallback<RestoreSessionResponse> onSuccess = {},
                             request::FailureCallback onFailure = {})
    {
        client->RestoreSession(std::make_shared<RestoreSessionMessage>("token-text"), std::move(onSuccess),
                               std::move(onFailure), {});
        return connection.LastRequestId();
    }

    // Plays the server's part: delivers a successful restore answer for the given request,
    // carrying a ServerUID built from uid.
    void Restored(std::int32_t requestId, std::int64_t uid)
    {
        auto response = std::make_shared<RestoreSessionResponse>();
        response->m_requestId = requestId;
        response->m_uid = std::make_shared<ServerUID>(uid);
        connection.channel->Deliver(response);
    }

    // dynamic_cast yields null both for an absent uid and for one of another type, so either case
    // counts as a mismatch.
    bool UidIs(std::int64_t id) const
    {
        const auto* uid = dynamic_cast<const ServerUID*>(client->GetSessionData()->GetUid().get());
        return uid != nullptr && uid->m_id == id;
    }

    // The connection is declared before the client, so it exists when the constructor passes its
    // parts on and is destroyed after the client.
    TestConnection connection;
    std::shared_ptr<SessionClient> client = SessionClient::Create();
};

TEST_F(SessionClientTest, RestoreSendsTheTokenReliably)
{
    SendRestore();
    ASSERT_EQ(connection.channel->GetSent().size(), 1u);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable);
    const auto sent = std::dynamic_pointer_cast<RestoreSessionMessage>(connection.channel->DecodeLastSent());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_sessionToken, "token-text");
}

TEST_F(SessionClientTest, ResponseSetsTheUidBeforeOnSuccessAndTheNextReplacesIt)
{
    EXPECT_EQ(client->GetSessionData()->GetUid(), nullptr);
    bool sawUid = false;
    // SendRestore is evaluated first, as the argument, so the request is pending when Restored
    // delivers its answer. The callback records whether uid 3 is already in place when it runs.
    Restored(SendRestore([&](request::RequestResult<std::shared_ptr<RestoreSessionResponse>>)
                         { sawUid = UidIs(3); }),
             3);
    EXPECT_TRUE(sawUid);
    Restored(SendRestore(), 4);
    EXPECT_TRUE(UidIs(4));
}

TEST_F(SessionClientTest, FailedRestoreLeavesTheUidAndReachesOnFailure)
{
    // Stores uid 3 first, so there is a value that a failed restore could wrongly clear.
    Restored(SendRestore(), 3);
    std::vector<std::int32_t> codes;
    auto failure = std::make_shared<RestoreSessionFailedResponse>();
    failure->m_requestId = SendRestore({}, [&](request::FailureResult result)
                                       { codes.push_back(result.message->GetErrorCode()); });
    failure->m_errorCode = 2001;
    connection.channel->Deliver(failure);
    EXPECT_EQ(codes, std::vector<std::int32_t>{2001});
    EXPECT_TRUE(UidIs(3));
}

TEST_F(SessionClientTest, ClearSessionUidEmptiesTheSameSessionData)
{
    // Holds the data object from before the restore, to show that clearing empties it in place and
    // does not swap in a new one that earlier holders would miss.
    const auto data = client->GetSessionData();
    Restored(SendRestore(), 3);
    client->ClearSessionUid();
    EXPECT_EQ(client->GetSessionData(), data);
    EXPECT_EQ(data->GetUid(), nullptr);
}

} // namespace
} // namespace nolva::client::core::test
