// What the end-to-end tests share: the development server started in-process on ports chosen by the
// system, client connections made through ServerConnection as the in-game client makes them, over any of
// the three protocols, and one manual clock that the server's services, the connections' request deadlines
// and clock-sync clients read. Client and server are polled alternately on the test thread; each pass
// moves the clock by 1 ms.
#pragma once

#include "client/core/RequestClient.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/AuthClient.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/message/DefaultResponseMessage.h"
#include "client/core/request/RequestDispatcher.h"
#include "client/core/session/SessionClient.h"
#include "client/core/session/error/SessionErrorCode.h"
#include "client/core/util/TokenEncoding.h"
#include "devserver/DevServer.h"
#include "net/message/ProcessorFactory.h"
#include "net/util/ManualClock.h"
#include "support/ChannelTestSupport.h"
#include "support/ServerConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolva::e2e::test
{

// The one id that DefaultConfig puts in the server's list. A login made by MakeLogin with this
// string is one the server knows, and any other string is one it was not given.
inline const std::string kApplicationId = "e2e-application-id-7f3c9a";

struct ProtocolCase
{
    // Ends up inside a googletest test name, so it must be non-empty, unique within kProtocols and
    // made of letters, digits and underscores only.
    const char* name;
    std::int32_t protocol;
};

inline const ProtocolCase kProtocols[] = {
    {"Tcp", net::message::kProtocolTcp},
    {"ReliableUdp", net::message::kProtocolReliableUdp},
    {"MultiPort", net::message::kProtocolMultiPort},
};

// Passed to a parameterised suite as its name generator, so that a case is reported with the
// suffix Tcp instead of its index 0.
inline std::string ProtocolName(const ::testing::TestParamInfo<ProtocolCase>& info)
{
    return info.param.name;
}

// Sends any request with typed callbacks, as the feature clients do.
class TestRequester : public client::core::RequestClient
{
public:
    // T is the class of the expected answer, not of the request. The request is taken as a plain
    // Object, so one function sends every message class.
    template <class T>
    void Send(std::shared_ptr<net::object::Object> message, TypedCallback<T> onSuccess,
              client::core::request::FailureCallback onFailure,
              client::core::request::RequestTimeout timeout = {})
    {
        // The slot ahead of each callback is given nullptr, so the caller's two callbacks are the
        // only ones handed over.
        SendRequest<T>(true, std::move(message), nullptr, std::move(onSuccess), nullptr, std::move(onFailure),
                       std::move(timeout));
    }
};

// The outcome of one request, filled by the callbacks of Track.
// Always held by a shared pointer: the callbacks keep it alive.
template <class T>
struct Outcome : std::enable_shared_from_this<Outcome<T>>
{
    // Set by whichever callback runs, and it is what Login and Request pump on. False in a
    // returned outcome means that no answer came within the allowed passes.
    bool done = false;
    std::shared_ptr<T> response;
    std::shared_ptr<net::object::Object> failure;
    // Stays -1 on success and while unanswered, so it has a meaning only once the failure callback
    // has run.
    std::int32_t code = -1;

    // The callback owns a reference to the outcome, so an answer arriving after the pump has given
    // up still writes to live memory. Calling this on the copy that Login or Request returns
    // throws std::bad_weak_ptr, because a copy is not held by a shared pointer.
    client::core::RequestClient::TypedCallback<T> OnSuccess()
    {
        return
            [self = this->shared_from_this()](client::core::request::RequestResult<std::shared_ptr<T>> result)
        {
            self->done = true;
            self->response = result.message;
        };
    }
    client::core::request::FailureCallback OnFailure()
    {
        return [self = this->shared_from_this()](client::core::request::FailureResult result)
        {
            self->done = true;
            // Read straight from the message, so a failure must carry one. The code is kept even
            // when the cast below gives null.
            self->code = result.message->GetErrorCode();
            // Kept as an Object so that a test can cast it to the concrete failure class it
            // expects.
            self->failure = std::dynamic_pointer_cast<net::object::Object>(result.message);
        };
    }
};

// Records the channel's connects, closes, errors and the class of every message that arrives.
class ConnectionState : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override { ++connects; }
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        // A null message is recorded as "nil" instead of being dropped, so Received("nil") counts
        // those and the order of arrival stays complete.
        messages.push_back(event.message != nullptr ? event.message->GetMetaClass()->GetDisplayName()
                                                    : "nil");
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override { ++closes; }
    void OnError(const net::message::MessageChannelErrorEvent& event) override
    {
        errors.push_back(event.code);
    }
    void OnDetach() override {}

    std::size_t Received(const std::string& displayName) const
    {
        // Matches the whole display name and counts from the moment the listener was added, not
        // from the last request. A test interested in one step has to compare the count before and
        // after it.
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), displayName));
    }

    int connects = 0;
    int closes = 0;
    std::vector<std::int32_t> errors;
    std::vector<std::string> messages;
};

// One server connection of a client over one protocol, without a login on connect (the tests send their
// own logins), and a listener that records what its channel hears.
struct ClientConnection
{
    // Members are initialised in the order they are declared, whatever the order of this list.
    // Since connection reads made, and the members after it read connection, those two must stay
    // declared first.
    ClientConnection(client::ingame::test::TestConnector& connector, std::int32_t protocol,
                     std::uint16_t port)
        : made(connector.Connect(port, protocol)), connection(made.connection),
          requests(connection->GetRequestDispatcher()), messages(connection->GetParameterMessageDispatcher()),
          channel(connection->GetChannel()), auth(connection->GetAuthClient()),
          session(connection->GetSessionClient())
    {
        // Anything the channel reported before this point is missing from state.
        channel->AddListener(state);
        // The requester works on the connection's own dispatcher, so its requests share that
        // dispatcher with whatever else the connection sends through it.
        requester->Initialize(channel, requests);
    }

    client::ingame::test::TestServerConnection made;
    std::shared_ptr<client::ingame::network::ServerConnection> connection;
    std::shared_ptr<client::core::request::RequestDispatcher> requests;
    std::shared_ptr<client::core::message::DefaultParameterMessageDispatcher> messages;
    std::shared_ptr<ConnectionState> state = std::make_shared<ConnectionState>();
    std::shared_ptr<net::message::MessageChannel> channel;
    std::shared_ptr<client::core::auth::AuthClient> auth;
    std::shared_ptr<client::core::session::SessionClient> session;
    std::shared_ptr<TestRequester> requester = std::make_shared<TestRequester>();
};

// Builds a new message on each call, so a test may alter its fields before sending without
// affecting another login.
inline std::shared_ptr<client::core::auth::message::LoginMessage> MakeLogin(const std::string& applicationId)
{
    auto login = std::make_shared<client::core::auth::message::LoginMessage>();
    login->m_credentials = client::core::auth::ApplicationIdCredentials::Create(
        applicationId, client::core::auth::ApplicationIdCredentials::kClientIdSize);
    return login;
}

// The session restore token as the client builds it, written here from the HMAC primitive and not from the
// server's own digest code, so that the two are checked against each other.
inline std::string NewClientNonce()
{
    std::uint8_t bytes[16];
    // RAND_bytes returns 1 on success. A failure marks the test as failed but does not stop it,
    // and the nonce is still returned.
    EXPECT_EQ(RAND_bytes(bytes, sizeof bytes), 1);
    return client::core::util::Base64UrlEncode(bytes, sizeof bytes);
}

// base64url(HMAC(key = client nonce, HMAC(key = server nonce, password))).
inline std::string SessionDigest(const std::string& password, const std::string& serverNonce,
                                 const std::string& clientNonce)
{
    // 32 bytes is the fixed size of a SHA-256 result, which is why length is passed to both calls
    // and never read.
    std::uint8_t inner[32];
    std::uint8_t outer[32];
    std::uint64_t length = 0;
    // The nonce is used as key in its text form, character by character, not decoded from
    // base64url first.
    client::core::util::ComputeHmacSha256(reinterpret_cast<const std::uint8_t*>(serverNonce.data()),
                                          static_cast<std::int32_t>(serverNonce.size()),
                                          reinterpret_cast<const std::uint8_t*>(password.data()),
                                          password.size(), inner, &length);
    // The second round takes the 32 raw bytes of the first as its message, not their encoded text.
    // Only the final result is encoded.
    client::core::util::ComputeHmacSha256(reinterpret_cast<const std::uint8_t*>(clientNonce.data()),
                                          static_cast<std::int32_t>(clientNonce.size()), inner, sizeof inner,
                                          outer, &length);
    return client::core::util::Base64UrlEncode(outer, sizeof outer);
}

inline std::string SessionToken(const std::string& sessionId, const std::string& serverNonce,
                                const std::string& clientNonce, const std::string& digest)
{
    // For the parts s, a, b and d the token is "s&a&b&d". Nothing is escaped; base64url text never
    // contains '&', so the digest cannot be mistaken for two fields.
    return sessionId + "&" + serverNonce + "&" + clientNonce + "&" + digest;
}

// A test calls StartServer first, then Connect or ConnectRoom, then Login or Request. Nothing
// moves between those calls by itself: network traffic, deadlines and the server advance only
// inside Pass, so a wait has to be a pump and not a sleep.
class E2eTest : public ::testing::Test
{
protected:
    // Static because it serves as the default argument of StartServer, where a non-static member
    // could not be called. A test can also take the result, change it and pass it in.
    static devserver::DevServerConfig DefaultConfig()
    {
        devserver::DevServerConfig config;
        config.m_applicationIds = {kApplicationId};
        return config;
    }

    void StartServer(devserver::DevServerConfig config = DefaultConfig())
    {
        // Replaces any clock the caller put in the config; with a different one, server time would
        // not move with the passes.
        config.m_clock = m_clock.GetClock();
        m_server = devserver::DevServer::Create(std::move(config));
        // A failed assertion here returns from StartServer only. The calling test goes on unless
        // it checks for the failure itself.
        ASSERT_TRUE(m_server->Start());
    }

    // A connected client; the server has its connection.
    ClientConnection& Connect(std::int32_t protocol, std::uint16_t port)
    {
        // Taken before connecting so that earlier clients do not count. With one connection
        // already open, before is 1 and the wait lasts until the server has 2.
        const std::size_t before = m_server->GetConnectionCount();
        // Held by unique_ptr, so the returned reference stays valid when later connections make
        // the vector grow.
        m_clients.push_back(std::make_unique<ClientConnection>(m_connector, protocol, port));
        ClientConnection& client = *m_clients.back();
        // An EXPECT, because a googletest ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(PumpUntil(
            [&] { return client.channel->IsConnected() && m_server->GetConnectionCount() > before; }));
        return client;
    }
    ClientConnection& ConnectRoom(std::int32_t protocol)
    {
        // The port is looked up at call time because it is known only once the server is running.
        return Connect(protocol, m_server->GetRoomPort(protocol));
    }

    void Pass()
    {
        // Time moves first, so client, hooks and server all see the same millisecond within a
        // pass. The client is polled before the server, which lets the server pick up in the same
        // pass what the client has just written.
        m_clock.AdvanceMilliseconds(1);
        m_connector.Poll();
        // A hook must not add or remove hooks, since that would invalidate this loop's iterators.
        for (const auto& hook : m_extraProcess)
        {
            hook();
        }
        // Pumping also works before StartServer, with only the clients and hooks running.
        if (m_server != nullptr)
        {
            m_server->Process();
        }
    }
    // The default limit of 100000 passes equals 100 seconds on the manual clock, so a shorter
    // request deadline runs out before the pump gives up.
    bool PumpUntil(const std::function<bool()>& done, int maxPasses = 100000)
    {
        return net::test::PumpUntil([this] { Pass(); }, done, maxPasses);
    }
    // The number of passes is also the number of milliseconds the clock advances.
    void PumpFor(int passes)
    {
        net::test::PumpFor([this] { Pass(); }, passes);
    }

    // Sends the login and pumps until it is answered.
    Outcome<client::core::auth::message::LoginResponse>
    Login(ClientConnection& client, std::shared_ptr<client::core::auth::message::LoginMessage> login)
    {
        auto outcome = std::make_shared<Outcome<client::core::auth::message::LoginResponse>>();
        client.auth->Login(std::move(login), outcome->OnSuccess(), outcome->OnFailure(), {});
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        // A snapshot: an answer that comes later changes the shared outcome, not this copy.
        return *outcome;
    }

    // T appears in no parameter, so the caller has to name the answer class explicitly.
    template <class T>
    Outcome<T> Request(ClientConnection& client, std::shared_ptr<net::object::Object> message,
                       client::core::request::RequestTimeout timeout = {})
    {
        auto outcome = std::make_shared<Outcome<T>>();
        client.requester->Send<T>(std::move(message), outcome->OnSuccess(), outcome->OnFailure(),
                                  std::move(timeout));
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return *outcome;
    }

    // Both ends are closed while they still exist, and then 50 more passes let them handle it.
    // Hooks are cleared before the clients and the server, which they may refer to.
    void TearDown() override
    {
        for (const auto& client : m_clients)
        {
            client->channel->Close();
        }
        if (m_server != nullptr)
        {
            m_server->Stop();
        }
        PumpFor(50);
        m_extraProcess.clear();
        m_clients.clear();
        m_server.reset();
    }

    // Declared before m_connector, which is built from its clock. Members are destroyed in reverse
    // order, so the clock also outlives everything below it.
    net::util::ManualClock m_clock;
    client::ingame::test::TestConnector m_connector{m_clock.GetClock()};
    std::shared_ptr<devserver::DevServer> m_server;
    std::vector<std::unique_ptr<ClientConnection>> m_clients;
    // Run once in every pass, between the client poll and the server, for whatever else a test
    // needs driven.
    std::vector<std::function<void()>> m_extraProcess;
};

} // namespace nolva::e2e::test
