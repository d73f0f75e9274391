// Sends one datagram (the packet's bytes from its start to its write position) on a non-blocking socket,
// to a destination or to the connected peer. A failed send reports 1007 and the step returns false.
#pragma once

#include "net/channel/SocketOperation.h"
#include "net/socket/Socket.h"
#include "net/stream/FixedSizeMemoryStream.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::net::channel
{

class SendToOperation final : public SocketOperation
{
public:
    using Packet = std::shared_ptr<stream::FixedSizeMemoryStream>;
    using Success = std::function<void(socket::Socket*, const Packet&)>;
    using Failure = std::function<void(std::int32_t)>;

    // The socket and the destination are not owned; a null destination sends to the connected peer. The
    // destination's length follows its family (IPv4 16 bytes, IPv6 28 bytes).
    SendToOperation(socket::Socket* socket, Packet packet, Success success, Failure failure,
                    const sockaddr* destination);

    // True after a successful send; false (not done) after a failed one.
    bool TryStep() override;

private:
    socket::Socket* m_socket;
    Packet m_packet;
    Success m_success;
    Failure m_failure;
    const sockaddr* m_destination;
};

} // namespace nolva::net::channel
