// The state every socket channel and server socket channel shares: connected flag, the owned socket, the
// local and remote addresses and the attachment. SetSocket refreshes the addresses from the socket.
#pragma once

#include "net/socket/Address.h"
#include "net/socket/Socket.h"

#include <memory>

namespace nolva::net::channel
{

template <class Interface>
class ChannelImpl : public Interface
{
public:
    bool IsConnected() const override { return m_connected; }
    const socket::Address& GetLocalAddress() const override { return m_localAddress; }
    const socket::Address& GetRemoteAddress() const override { return m_remoteAddress; }
    void* GetAttachment() const override { return m_attachment; }
    void SetAttachment(void* attachment) override { m_attachment = attachment; }
    socket::Socket* GetSocket() override { return m_socket.get(); }

    // For a server channel: true while listening.
    virtual void SetConnected(bool connected) { m_connected = connected; }
    // Takes the socket; each address is refreshed from it and stays as it was when its query fails. Null
    // empties both addresses.
    virtual void SetSocket(std::unique_ptr<socket::Socket> socket)
    {
        m_socket = std::move(socket);
        if (m_socket != nullptr)
        {
            m_socket->GetLocalAddress(m_localAddress);
            m_socket->GetRemoteAddress(m_remoteAddress);
        }
        else
        {
            m_localAddress.Clear();
            m_remoteAddress.Clear();
        }
    }

protected:
    bool m_connected = false;
    std::unique_ptr<socket::Socket> m_socket;
    socket::Address m_localAddress;
    socket::Address m_remoteAddress;
    void* m_attachment = nullptr;
};

} // namespace nolva::net::channel
