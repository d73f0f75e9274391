// The authentication client over an in-memory connection: the uid it keeps through logins, failures and
// answers of the wrong class, and the order of its own handler and the caller's callbacks.
#include "client/core/auth/AuthClient.h"

#include "support/ClientTestSupport.h"

#include "client/core/ServerUID.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/SessionLoginResponse.h"
#include "client/core/session/message/RestoreSessionResponse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using auth::AuthClient;
using auth::message::LoginFailedResponse;
using auth::message::LoginMessage;
using auth::message::LoginResponse;
using auth::message::SessionLoginResponse;

class AuthClientTest : public ::testing::Test
{
protected:
    AuthClientTest() { client->Initialize(connection.channel, connection.requestDispatcher); }

    // Sends a login with fresh credentials; returns its request id.
    std::int32_t SendLogin(AuthClient::TypedCallback<LoginResponse> onSuccess = {},
                           request::FailureCallback onFailure = {}, request::RequestTimeout timeout = {})
    {
        auto login = std::make_shared<LoginMessage>();
        login->m_credentials =
            auth::ApplicationIdCredentials::Create("app", auth::ApplicationIdCredentials::kClientIdSize);
        client->Login(login, std::move(onSuccess), std::move(onFailure), std::move(timeout));
        return connection.LastRequestId();
    }

    // Works for any class with a request id and a uid, which lets one test answer with a class
    // that is not a login response. It does not deliver, so a test can fill in further fields
    // first.
    template <class T>
    std::shared_ptr<T> Answer(std::int32_t requestId, std::int64_t uid)
    {
        auto response = std::make_shared<T>();
        response->m_requestId = requestId;
        response->m_uid = std::make_shared<ServerUID>(uid);
        return response;
    }

    // Unlike Answer, this also delivers, so the login is settled when it returns.
    void Fail(std::int32_t requestId, std::int32_t code)
    {
        auto failure = std::make_shared<LoginFailedResponse>();
        failure->m_requestId = requestId;
        failure->m_errorCode = code;
        connection.channel->Deliver(failure);
    }

    // False also when there is no uid or it is of another kind, since the cast then gives null. A
    // false result alone does not prove that the uid was cleared; those tests compare with null.
    bool UidIs(std::int64_t id) const
    {
        const auto* uid = dynamic_cast<const ServerUID*>(client->GetUid().get());
        return uid != nullptr && uid->m_id == id;
    }

    // Declared before client so that it is destroyed after it and is still there when the client
    // goes.
    TestConnection connection;
    std::shared_ptr<AuthClient> client = AuthClient::Create();
};

TEST_F(AuthClientTest, LoginGoesOutReliablyAsALoginMessage)
{
    SendLogin();
    ASSERT_EQ(connection.channel->GetSent().size(), 1u);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable);
    // The checks below run on the decoded message, not on the object handed to Login, so they
    // cover what a receiver would read.
    const auto sent = std::dynamic_pointer_cast<LoginMessage>(connection.channel->DecodeLastSent());
    ASSERT_NE(sent, nullptr);
    // SendLogin sets no id; the client has to assign one before the message goes out.
    EXPECT_NE(sent->m_requestId, 0);
    const auto credentials = std::dynamic_pointer_cast<auth::ApplicationIdCredentials>(sent->m_credentials);
    ASSERT_NE(credentials, nullptr);
    EXPECT_EQ(credentials->m_clientId.size(), 64u);
    EXPECT_EQ(credentials->m_version, 2002000);
}

TEST_F(AuthClientTest, SessionLoginResponseSetsTheUidBeforeOnSuccess)
{
    std::vector<std::string> seen;
    const std::int32_t id = SendLogin(
        [&](request::RequestResult<std::shared_ptr<LoginResponse>> result)
        {
            // The uid is read inside the callback, not after Deliver. That is what proves the
            // order: a client that stored it after calling back would log "success without uid".
            seen.push_back(UidIs(9) ? "success with uid" : "success without uid");
            // The callback is typed for LoginResponse, but the object keeps its real class, so the
            // session values are reachable by a cast.
            const auto* session = dynamic_cast<const SessionLoginResponse*>(result.message.get());
            seen.push_back(session != nullptr ? session->m_sessionId + "/" + session->m_sessionPassword
                                              : "?");
        },
        [&](request::FailureResult) { seen.push_back("failure"); });
    auto response = Answer<SessionLoginResponse>(id, 9);
    response->m_sessionId = "sid";
    response->m_sessionPassword = "pw";
    connection.channel->Deliver(response);
    EXPECT_EQ(seen, (std::vector<std::string>{"success with uid", "sid/pw"}));
    EXPECT_TRUE(UidIs(9));
}

TEST_F(AuthClientTest, FailedLoginEmptiesTheUidBeforeOnFailure)
{
    // A first login succeeds so that there is a uid to lose; without it the null check below would
    // pass for a client that clears nothing.
    connection.channel->Deliver(Answer<LoginResponse>(SendLogin(), 4));
    ASSERT_TRUE(UidIs(4));
    std::vector<std::string> seen;
    const std::int32_t id = SendLogin({},
                                      [&](request::FailureResult result)
                                      {
                                          // Again read inside the callback: the old uid 4 must be
                                          // gone before the caller hears of the failure.
                                          seen.push_back(client->GetUid() == nullptr ? "cleared" : "kept");
                                          seen.push_back(std::to_string(result.message->GetErrorCode()));
                                      });
    Fail(id, 1001);
    EXPECT_EQ(seen, (std::vector<std::string>{"cleared", "1001"}));
    EXPECT_EQ(client->GetUid(), nullptr);
}

TEST_F(AuthClientTest, EmptyCallbacksStillStoreAndReplaceTheUid)
{
    // Neither login has a callback, so the uid can only have been stored by the client's own
    // handler.
    connection.channel->Deliver(Answer<LoginResponse>(SendLogin(), 1));
    EXPECT_TRUE(UidIs(1));
    // The second login goes out while uid 1 is held, and its answer replaces that uid.
    connection.channel->Deliver(Answer<LoginResponse>(SendLogin(), 2));
    EXPECT_TRUE(UidIs(2));
}

TEST_F(AuthClientTest, AnswerOfAnotherClassFailsAndClearsTheUid)
{
    connection.channel->Deliver(Answer<LoginResponse>(SendLogin(), 1));
    std::int32_t code = 0;
    const std::int32_t id =
        SendLogin({}, [&](request::FailureResult result) { code = result.message->GetErrorCode(); });
    // This answer has the right request id and even a uid, but it is no login response. It counts
    // as a failure with code 8, so uid 5 is not taken over and uid 1 is dropped too.
    connection.channel->Deliver(Answer<session::message::RestoreSessionResponse>(id, 5));
    EXPECT_EQ(code, 8);
    EXPECT_EQ(client->GetUid(), nullptr);
}

TEST_F(AuthClientTest, TimeoutOnlyWhenOneIsGiven)
{
    int failures = 0;
    // Sent without a time-out, so it should stay pending however far the clock moves.
    SendLogin({}, [&](request::FailureResult) { ++failures; });
    std::int32_t code = 0;
    SendLogin(
        {}, [&](request::FailureResult result) { code = result.message->GetErrorCode(); },
        request::MakeTimeout(100));
    // Moves a whole day, 86,400,000 ms, far beyond the 100 ms of the second login. A hidden
    // default time-out of up to a day would show up as a failure of the first one.
    connection.clock.AdvanceMilliseconds(24LL * 3600 * 1000);
    connection.requestDispatcher->ProcessTimeouts();
    // Only the request with a time-out has failed, with code 9, the same code the request client
    // gives for any expired request.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(code, 9);
}

} // namespace
} // namespace nolva::client::core::test
