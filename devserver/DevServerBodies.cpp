// The raw side of DevServer: relay requests and replica create and set requests are taken from their frame
// body, so that payloads and property values of classes this process does not know are kept as the bytes
// they came in; then they are handled like any request (observer, fault plan, login, answer line).
#include "devserver/DevServer.h"

#include "devserver/wire/EncodedObject.h"
#include "devserver/wire/RelayWire.h"
#include "devserver/wire/ReplicaWire.h"

namespace nolva::devserver
{

void DevServer::TakeRawBodies(const std::shared_ptr<Connection>& connection)
{
    const std::shared_ptr<net::message::MessageChannel>& channel = connection->GetMessageChannel();
    if (channel == nullptr)
    {
        return;
    }
    channel->SetBodyHook(
        [server = weak_from_this(), weak = std::weak_ptr<Connection>(connection)](
            const std::shared_ptr<net::message::MessageChannel>&, std::span<const char> body)
        {
            const std::shared_ptr<DevServer> self = server.lock();
            const std::shared_ptr<Connection> from = weak.lock();
            return self != nullptr && from != nullptr && self->OnConnectionBody(from, body);
        });
}

bool DevServer::OnConnectionBody(const std::shared_ptr<Connection>& connection, std::span<const char> body)
{
    return OnRelayBody(connection, body) || OnReplicaBody(connection, body);
}

bool DevServer::OnRelayBody(const std::shared_ptr<Connection>& connection, std::span<const char> body)
{
    RelayHead head;
    const RelayRead read = ReadRelayHead(body, head);
    // What is no relay, or names no request to answer, goes the usual way (and its WARN when it does not
    // decode).
    if (read == RelayRead::kNotRelay || read == RelayRead::kUnreadable)
    {
        return false;
    }
    // The payload rides in the request as the bytes it came in, empty when the body is no relay of its class.
    const bool bad = read == RelayRead::kBadBody;
    auto payload = std::make_shared<EncodedObject>(
        nullptr,
        bad ? std::string()
            : std::string(body.begin() + static_cast<std::ptrdiff_t>(head.payloadOffset), body.end()));
    OnConnectionMessage(connection, MakeHeadRequest(head, std::move(payload)));
    return true;
}

bool DevServer::OnReplicaBody(const std::shared_ptr<Connection>& connection, std::span<const char> body)
{
    const std::shared_ptr<net::object::Object> request =
        replica_wire::ReadRawRequest(body, m_config.m_replicas.m_maxPropertyEntries);
    if (request == nullptr)
    {
        return false;
    }
    OnConnectionMessage(connection, request);
    return true;
}

} // namespace nolva::devserver
