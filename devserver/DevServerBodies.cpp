// The raw side of DevServer: replica create and set requests are taken from their frame body, so that
// property values of classes this process does not know are kept as the bytes they came in; then they are
// handled like any request (observer, fault plan, login, answer line).
#include "devserver/DevServer.h"

#include "devserver/ReplicaWire.h"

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
