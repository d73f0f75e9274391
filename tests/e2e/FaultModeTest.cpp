// The server's fault modes, each seen from a client: no answer (the client's time-out fires), a late
// answer, an error code, an answer of the wrong class, and a connection closed after N messages.
#include "support/E2eSupport.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/LocalFailureMessage.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"

namespace nolva::e2e::test
{
namespace
{

using client::core::session::message::SessionChallengeMessage;
using client::core::session::message::SessionChallengeResponse;
using client::core::time::message::SyncTimeMessage;
using client::core::time::message::SyncTimeResponse;
using devserver::Fault;
using net::object::MetaClassT;

// Each test gets its own server and one connected room client. Faults are set after that
// connection is made, so connecting itself runs without them.
class FaultModeTest : public E2eTest
{
protected:
    void SetUp() override
    {
        auto config = DefaultConfig();
        // Several tests here use the session challenge as their probe, so the server must be one
        // that issues nonces.
        config.m_sessionsEnabled = true;
        StartServer(config);
        // ConnectRoom returns a reference, and the test keeps only its address: nothing here frees
        // the connection.
        m_client = &ConnectRoom(net::message::kProtocolTcp);
    }

    // The fault is keyed by the class of the request, not of its answer, so one test can hold
    // different faults for different requests at once.
    template <class Request>
    void SetFault(Fault fault)
    {
        m_server->GetFaults().Set(MetaClassT<Request>::GetInstance(), fault);
    }

    ClientConnection* m_client = nullptr;
};

TEST_F(FaultModeTest, NeverAnsweredTheRequestTimesOutOnTheClient)
{
    // The third argument of the request is its time-out in milliseconds. It must agree with the
    // elapsed time checked below: 100 ms is 100 * 1,000,000 = 100,000,000 ns.
    SetFault<SessionChallengeMessage>(Fault::NeverAnswer());
    const std::int64_t sent = m_clock.Nanoseconds();
    const auto outcome = Request<SessionChallengeResponse>(
        *m_client, std::make_shared<SessionChallengeMessage>(), std::make_shared<std::int64_t>(100));
    EXPECT_EQ(outcome.code, client::core::error::RequestTimeout);
    EXPECT_NE(std::dynamic_pointer_cast<client::core::message::LocalFailureMessage>(outcome.failure),
              nullptr);
    EXPECT_GE(m_clock.Nanoseconds() - sent, 100'000'000);
    // A count of zero shows that the request ended through silence, not through an answer that
    // came and was passed over.
    EXPECT_EQ(m_client->state->Received("SessionChallengeResponse"), 0U);
}

TEST_F(FaultModeTest, ALateAnswerArrivesAfterTheDelayOnTheServersClock)
{
    SetFault<SessionChallengeMessage>(Fault::Late(200));
    const std::int64_t sent = m_clock.Nanoseconds();
    const auto outcome =
        Request<SessionChallengeResponse>(*m_client, std::make_shared<SessionChallengeMessage>());
    // This has to be an ASSERT, because the response is dereferenced below.
    ASSERT_NE(outcome.response, nullptr) << "code " << outcome.code;
    // The delay of 200 ms is 200,000,000 ns. Only a lower bound is checked, since the answer can
    // be seen some passes after it falls due.
    EXPECT_GE(m_clock.Nanoseconds() - sent, 200'000'000);
    // Handled when it came in: the nonce was issued then and is good.
    EXPECT_EQ(outcome.response->m_nonce.size(), 22U);
}

TEST_F(FaultModeTest, AnErrorCodeComesInTheRequestsOwnFailureClassWhereItHasOne)
{
    SetFault<SessionChallengeMessage>(Fault::ErrorCode(1013));
    SetFault<SyncTimeMessage>(Fault::ErrorCode(4));

    const auto challenge =
        Request<SessionChallengeResponse>(*m_client, std::make_shared<SessionChallengeMessage>());
    EXPECT_EQ(challenge.code, 1013);
    EXPECT_NE(std::dynamic_pointer_cast<client::core::session::message::SessionChallengeFailedResponse>(
                  challenge.failure),
              nullptr);

    // A request with no failure class of its own gets the general one. The meta class is compared
    // exactly, where a cast would also accept a derived class.
    const auto sync = Request<SyncTimeResponse>(*m_client, std::make_shared<SyncTimeMessage>());
    EXPECT_EQ(sync.code, 4);
    ASSERT_NE(sync.failure, nullptr);
    EXPECT_EQ(sync.failure->GetMetaClass(),
              MetaClassT<client::core::message::DefaultFailureMessage>::GetInstance());
}

TEST_F(FaultModeTest, AnErrorCodeReplacesTheHandling)
{
    SetFault<client::core::auth::message::LoginMessage>(
        Fault::ErrorCode(client::core::auth::error::WrongCredentials));
    EXPECT_EQ(Login(*m_client, MakeLogin(kApplicationId)).code, client::core::auth::error::WrongCredentials);
    // The server's own side of the connection holds no user, so the login was not carried out
    // behind the error.
    EXPECT_EQ(m_server->GetConnections().front()->GetUid(), nullptr);
}

TEST_F(FaultModeTest, AnAnswerOfTheWrongClassFailsTheRequestOnTheClient)
{
    SetFault<SyncTimeMessage>(Fault::WrongClass());
    const auto outcome = Request<SyncTimeResponse>(*m_client, std::make_shared<SyncTimeMessage>());
    EXPECT_EQ(outcome.code, client::core::error::IncorrectMessageType);
    // The answer did reach the client, as a class it had not asked for. The request therefore
    // failed on the class and not on a time-out.
    EXPECT_EQ(m_client->state->Received("SessionChallengeResponse"), 1U);
}

TEST_F(FaultModeTest, TheConnectionClosesWhenItsNthMessageArrives)
{
    // The first request below is message 1 and is answered; the second is message 2 and closes the
    // connection instead.
    m_server->GetFaults().SetCloseAfter(2);
    EXPECT_NE(Request<SyncTimeResponse>(*m_client, std::make_shared<SyncTimeMessage>()).response, nullptr);

    // Sent through the requester directly, because this request gets no ending that could be
    // waited for. The wait below is for the close instead.
    auto second = std::make_shared<Outcome<SyncTimeResponse>>();
    m_client->requester->Send<SyncTimeResponse>(std::make_shared<SyncTimeMessage>(), second->OnSuccess(),
                                                second->OnFailure());
    // Both ends must have noticed: the client has counted a close and the server has dropped the
    // connection.
    ASSERT_TRUE(
        PumpUntil([&] { return m_client->state->closes > 0 && m_server->GetConnectionCount() == 0; }));
    // The close has run neither callback of the pending request by this point. The one response
    // counted below belongs to the first request.
    EXPECT_FALSE(second->done);
    EXPECT_EQ(m_client->state->Received("SyncTimeResponse"), 1U);
}

TEST_F(FaultModeTest, ClearedFaultsAnswerNormally)
{
    // Either fault left in place would spoil the request below: the first would keep it
    // unanswered, and a limit of 1 would close the connection on that very message.
    SetFault<SyncTimeMessage>(Fault::NeverAnswer());
    m_server->GetFaults().SetCloseAfter(1);
    m_server->GetFaults().ClearAll();
    EXPECT_NE(Request<SyncTimeResponse>(*m_client, std::make_shared<SyncTimeMessage>()).response, nullptr);
    EXPECT_EQ(m_server->GetConnectionCount(), 1U);
}

} // namespace
} // namespace nolva::e2e::test
