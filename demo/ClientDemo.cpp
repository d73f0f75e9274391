/*
 * Plays one relay exchange between a hosting client and a guest client against a development
 * server in the same process. RunClientDemo prepares a token, a certificate file and the server,
 * then passes them to ClientDemo, whose Run has the host create a room before the guest looks for
 * one. Requests only start the work: their callbacks store results in locals or members, and
 * PumpUntil polls the server, the clients and the HTTP client until those results appear or time
 * runs out. A failed step prints a line and gives 1. The ClientDemo object has to be gone before
 * the server is stopped.
 */
#include "demo/ClientDemo.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/http/curl/CurlHttpClient.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "devserver/Crypto.h"
#include "devserver/DevServer.h"
#include "devserver/http/SelfSignedCertificate.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/WrapperObjectImpl.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nolva::demo
{

namespace
{

using client::ingame::network::MasterServerConnectEventArgs;
using client::ingame::network::MasterServerConnection;
using client::ingame::network::NolvaClient;
using client::ingame::network::RoomContext;
using client::ingame::network::RoomServerConnectEventArgs;
using client::ingame::network::RoomServerConnection;
using client::ingame::network::ServerConnectFailedEventArgs;

// Applies to each wait, not to the whole run, because PumpUntil sets a new deadline on every call.
// A successful run makes four waits (room created, master reached, room joined, relay heard), so
// it may take up to about 40 seconds.
constexpr auto kStepLimit = std::chrono::seconds(10);

// Any value other than the two named constants reads as TCP, even one that RunClientDemo would
// match to no listener.
const char* ProtocolText(std::int32_t protocol)
{
    switch (protocol)
    {
    case net::message::kProtocolReliableUdp: return "reliable UDP";
    case net::message::kProtocolMultiPort: return "multi-port";
    default: return "TCP";
    }
}

void PrintFailure(const char* step, std::int32_t code)
{
    std::printf("client    %s failed: %s (%d)\n", step, client::core::error::GetErrorCodeName(code), code);
}

// The server, both clients and the HTTP client on this thread, as a game would pump them once per frame.
class ClientDemo
{
public:
    ClientDemo(std::int32_t protocol, std::string caFile) : m_protocol(protocol), m_caFile(std::move(caFile))
    {
    }

    int Run(const std::shared_ptr<devserver::DevServer>& server, const std::string& applicationId,
            const std::string& accessToken)
    {
        // Set before anything else, since HostRoom asks it for the room port and PumpUntil calls
        // Process on it.
        m_server = server;
        const std::shared_ptr<RoomContext> hostRoom = HostRoom(applicationId);
        if (hostRoom == nullptr)
        {
            return 1;
        }
        // The host's room must exist by now: the guest asks for a random room and has no id with
        // which to name one.
        const std::shared_ptr<RoomContext> guestRoom = JoinAsGuest(applicationId, accessToken);
        if (guestRoom == nullptr)
        {
            return 1;
        }
        std::vector<std::string> heard;
        // Registered before the guest sends, so that the relay finds a handler when it arrives.
        hostRoom->GetRoomClient()->AddRoomRelayNotificationHandler(
            [&](auto args)
            {
                // The cast gives null for a message that is not a StringObject; recording "?" then
                // still ends the wait below.
                const auto text =
                    std::dynamic_pointer_cast<net::object::StringObject>(args.message->m_messageToRelay);
                heard.push_back(text != nullptr ? text->m_value : "?");
            });
        guestRoom->SendRoomRelay(true, net::object::ToObject("hello from bo"), nullptr, nullptr, nullptr);
        if (!PumpUntil([&] { return !heard.empty(); }))
        {
            std::printf("client    the relay from bo did not arrive\n");
            return 1;
        }
        std::printf("client    ada heard \"%s\" from bo in room %lld\n", heard.front().c_str(),
                    static_cast<long long>(hostRoom->GetRoomId()));
        return 0;
    }

    // Releases the references in an explicit order instead of leaving it to the member
    // declarations. m_http and m_server go afterwards, in reverse order of declaration: first the
    // HTTP client, then this reference to the server, which RunClientDemo still holds.
    ~ClientDemo()
    {
        // Connections before the clients that poll them.
        m_guestConnection.reset();
        m_host.reset();
        m_master.reset();
        m_guestClient.reset();
        m_hostClient.reset();
    }

private:
    // Tests done before the deadline, so a condition that already holds returns true without a
    // pass, and one met in the last pass still counts. Server and clients share this thread, so a
    // plain blocking wait would leave the server no turn to answer.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            m_server->Process();
            // The guest client is still null while HostRoom waits, as is m_http below; JoinAsGuest
            // creates both.
            for (const auto& client : {m_hostClient, m_guestClient})
            {
                if (client != nullptr)
                {
                    client->Poll();
                }
            }
            if (m_http != nullptr)
            {
                m_http->Poll();
            }
            // Gives up the processor between passes. With 200 microseconds each, a full ten-second
            // wait makes at most 50,000 passes.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Chains two requests: the connect callback keeps the connection and at once asks it for a
    // room, and the room callback sets room. A failure of either sets the same failed and failure
    // pair, so one wait covers both.
    std::shared_ptr<RoomContext> HostRoom(const std::string& applicationId)
    {
        m_hostClient = NolvaClient::Create(applicationId);
        std::shared_ptr<RoomContext> room;
        std::int32_t failure = 0;
        bool failed = false;
        m_hostClient->ConnectRoomServer(
            "127.0.0.1", m_server->GetRoomPort(m_protocol), m_protocol,
            [&](RoomServerConnectEventArgs a)
            {
                m_host = a.m_connection;
                m_host->CreateRoom(
                    {}, {}, false, [&](std::shared_ptr<RoomContext> c) { room = std::move(c); },
                    [&](auto f)
                    {
                        failed = true;
                        failure = f.m_errorCode;
                    },
                    nullptr);
            },
            [&](ServerConnectFailedEventArgs f)
            {
                failed = true;
                failure = f.m_errorCode;
            });
        // A timeout and a reported failure leave by the same exit. After a timeout no callback has
        // set failure, so the message shows code 0.
        if (!PumpUntil([&] { return room != nullptr || failed; }) || room == nullptr)
        {
            PrintFailure("ada's room", failure);
            return nullptr;
        }
        std::printf("client    ada (application id) created room %lld on the %s room server\n",
                    static_cast<long long>(room->GetRoomId()), ProtocolText(m_protocol));
        return room;
    }

    std::shared_ptr<RoomContext> JoinAsGuest(const std::string& applicationId, const std::string& accessToken)
    {
        client::core::http::curl::CurlHttpClientSettings settings;
        settings.m_caFile = m_caFile;
        // Kept in a member, not a local, because PumpUntil has to poll it for the session request
        // to advance.
        m_http = std::make_shared<client::core::http::curl::CurlHttpClient>(settings);
        m_guestClient = NolvaClient::CreateWithHttpSession(applicationId, accessToken, m_http);
        // Only success is recorded here, so a master that cannot be reached shows up when the ten
        // seconds have passed, without an error code.
        m_guestClient->ConnectMasterServer(
            "127.0.0.1", m_server->GetMasterPort(),
            [&](MasterServerConnectEventArgs a) { m_master = a.m_connection; }, nullptr);
        if (!PumpUntil([&] { return m_master != nullptr; }))
        {
            std::printf("client    bo could not reach the master server\n");
            return nullptr;
        }
        std::shared_ptr<RoomContext> room;
        std::vector<std::int32_t> failures;
        m_master->JoinRandomNodeRoom(
            {}, nullptr, false, [&](RoomServerConnectEventArgs a) { m_guestConnection = a.m_connection; },
            [&](std::shared_ptr<RoomContext> c) { room = std::move(c); },
            [&](auto f) { failures.push_back(f.m_errorCode); }, nullptr, nullptr);
        // A room wins over failures: if both are present when the wait ends, the join counts as
        // successful. Without a room, the first recorded code is printed, or 0 when the wait timed
        // out with none.
        if (!PumpUntil([&] { return room != nullptr || !failures.empty(); }) || room == nullptr)
        {
            PrintFailure("bo's random node-room join", failures.empty() ? 0 : failures.front());
            return nullptr;
        }
        std::ostringstream uid;
        // Relies on the connection callback above having set m_guestConnection by the time the
        // room is there. If no user id is set, uid stays empty and the line prints without one.
        if (const auto& user = m_guestConnection->GetAuthClient()->GetUid())
        {
            uid << *user;
        }
        std::printf("client    bo (access token) joined room %lld through the master: an HTTP session from\n"
                    "          the endpoint, restored on the room server as user %s\n",
                    static_cast<long long>(room->GetRoomId()), uid.str().c_str());
        return room;
    }

    const std::int32_t m_protocol;
    const std::string m_caFile;
    std::shared_ptr<devserver::DevServer> m_server;
    std::shared_ptr<client::core::http::curl::CurlHttpClient> m_http;
    std::shared_ptr<NolvaClient> m_hostClient;
    std::shared_ptr<NolvaClient> m_guestClient;
    std::shared_ptr<RoomServerConnection> m_host;
    std::shared_ptr<MasterServerConnection> m_master;
    std::shared_ptr<RoomServerConnection> m_guestConnection;
};

} // namespace

// Prepares everything that can fail before the server exists, so those early returns have only the
// certificate file to clean up.
int RunClientDemo(std::int32_t protocol, const std::string& applicationId)
{
    const std::optional<std::string> accessToken = devserver::crypto::RandomText(24);
    const std::optional<devserver::PemKeyAndCertificate> pair = devserver::MakeSelfSignedCertificate();
    if (!accessToken || !pair)
    {
        std::printf("client    could not draw the access token or make the certificate\n");
        return 1;
    }
    // A file of its own, made here: in the shared temporary directory a name known in advance (the process
    // id) may already be another user's link, which the write would follow.
    std::string caFile = (std::filesystem::temp_directory_path() / "nolva-demo-ca-XXXXXX.pem").string();
    // The 4 is the length of the ".pem" suffix, which mkstemps leaves alone while it replaces the
    // six X characters in place. From here on caFile holds the real name. The descriptor is closed
    // at once because WritePemFile takes the path.
    const int made = ::mkstemps(caFile.data(), 4);
    if (made < 0 || ::close(made) != 0 || !devserver::WritePemFile(caFile, pair->certificate))
    {
        std::printf("client    could not write the certificate to %s\n", caFile.c_str());
        // With a negative descriptor no file was created, so there is nothing to remove.
        if (made >= 0)
        {
            std::filesystem::remove(caFile);
        }
        return 1;
    }
    devserver::DevServerConfig config;
    config.m_applicationIds = {applicationId};
    config.m_sessionsEnabled = true;
    // Only the chosen protocol's room listener: the one node the master lists is the room's.
    config.m_roomTcp.m_enabled = protocol == net::message::kProtocolTcp;
    config.m_roomReliableUdp.m_enabled = protocol == net::message::kProtocolReliableUdp;
    config.m_multiPortEnabled = protocol == net::message::kProtocolMultiPort;
    config.m_httpAuth.m_enabled = true;
    // The server accepts the same token that Run later gives to the guest.
    config.m_httpAuth.m_accessTokens = {*accessToken};
    config.m_httpAuth.m_keyPem = pair->key;
    // The same certificate was written to caFile, which is how the guest's HTTP client can verify
    // this self-signed endpoint.
    config.m_httpAuth.m_certificatePem = pair->certificate;
    const auto server = devserver::DevServer::Create(std::move(config));
    // Starts as failure, so a server that does not start returns 1 without a further assignment.
    int result = 1;
    if (!server->Start())
    {
        std::printf("client    the development server with its HTTP endpoint could not listen\n");
    }
    else
    {
        std::printf("client    a second server: master TCP %u, HTTP sessions at %s (self-signed; the\n"
                    "          access-token client trusts that certificate alone)\n",
                    server->GetMasterPort(), server->GetHttpAuthUrl().c_str());
        // Scoped to this block so that its destructor drops the connections and clients while the
        // server is still running, before Stop.
        ClientDemo demo(protocol, caFile);
        result = demo.Run(server, applicationId, *accessToken);
    }
    server->Stop();
    // A fixed number of passes gives the stopped server turns to finish without waiting on a
    // condition.
    for (int pass = 0; pass < 10; ++pass)
    {
        server->Process();
    }
    // Removed only now, after the HTTP client that was given this path has been released by
    // ClientDemo.
    std::filesystem::remove(caFile);
    if (result == 0)
    {
        std::printf("client    done\n");
    }
    return result;
}

} // namespace nolva::demo
