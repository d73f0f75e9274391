/*
 * Each step makes at most one send attempt and runs the matching callback, if set, before it
 * returns; no outcome is recorded, so a further step sends the datagram again.
 */
#include "net/channel/SendToOperation.h"

#include "net/channel/SocketAddressUtil.h"
#include "net/channel/SocketErrors.h"

namespace nolva::net::channel
{

// The address is read only in TryStep, so it must outlive this call.
SendToOperation::SendToOperation(socket::Socket* socket, Packet packet, Success success, Failure failure,
                                 const sockaddr* destination)
    : m_socket(socket), m_packet(std::move(packet)), m_success(std::move(success)),
      m_failure(std::move(failure)), m_destination(destination)
{
}

bool SendToOperation::TryStep()
{
    // Starting negative sends a null socket or packet down the same path as a failed send.
    std::int64_t sent = -1;
    if (m_socket != nullptr && m_packet != nullptr)
    {
        buffer::BufferSegment segment{m_packet->Data(), m_packet->WritePosition()};
        const socklen_t length = m_destination != nullptr ? AddressLengthOf(m_destination) : 0;
        sent = m_socket->SendTo(&segment, 1, m_destination, length);
    }
    // A result of 0 counts as success.
    if (sent < 0)
    {
        if (m_failure)
        {
            m_failure(kErrorSendFailed);
        }
        return false;
    }
    if (m_success)
    {
        m_success(m_socket, m_packet);
    }
    return true;
}

} // namespace nolva::net::channel
