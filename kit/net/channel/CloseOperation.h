// Runs a channel's close path at the next Process instead of inside the call that asked for it: its one step
// calls the success callback with the socket. The failure callback is kept for the channel but never called
// by the operation.
#pragma once

#include "net/channel/SocketOperation.h"
#include "net/socket/Socket.h"

#include <cstdint>
#include <functional>

namespace nolva::net::channel
{

class CloseOperation final : public SocketOperation
{
public:
    using Success = std::function<void(socket::Socket*)>;
    using Failure = std::function<void(std::int32_t)>;

    // The socket is not owned.
    CloseOperation(socket::Socket* socket, Success success, Failure failure);

    bool TryStep() override;

private:
    socket::Socket* m_socket;
    Success m_success;
    Failure m_failure;
};

} // namespace nolva::net::channel
