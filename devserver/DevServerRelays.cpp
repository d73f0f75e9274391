// The raw side of DevServer: relay requests are taken from their frame body, read by their head and
// handled like any request (observer, fault plan, login, answer line), their payload forwarded as bytes.
#include "devserver/DevServer.h"

#include "devserver/RelayWire.h"

namespace nolva::devserver
{

void DevServer::TakeRelayBodies(const std::shared_ptr<Connection>& connection)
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
    RelayHead head;
    const RelayRead read = ReadRelayHead(body, head);
    // What is no relay, or names no request to answer, goes the usual way (and its WARN when it does not
    // decode).
    if (read == RelayRead::kNotRelay || read == RelayRead::kUnreadable)
    {
        return false;
    }
    const std::shared_ptr<net::object::Object> request = MakeHeadRequest(head);
    const bool bad = read == RelayRead::kBadBody;
    m_rooms.BeginRawRelay(*request, bad ? std::span<const char>() : body.subspan(head.payloadOffset), bad);
    OnConnectionMessage(connection, request);
    m_rooms.EndRawRelay();
    return true;
}

} // namespace nolva::devserver
