// The record of one overlapped call of a completion-port channel: the port's result fields (the base), the
// socket the call was made on and the callback that Process runs when the completion is dequeued. While a
// call is pending the context holds itself (the port's reference), so it outlives a channel destroyed in the
// meantime; the processor gives that reference back when the completion has been handled.
#pragma once

#include "net/socket/Socket.h"

#include "nolva/platform/sockets/CompletionPort.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::net::channel
{

class IOCPProcessorCore;

class OverlappedContext : public platform::sockets::Overlapped
{
public:
    // (socket, success, bytes transferred, error)
    using Callback = std::function<void(socket::Socket*, bool, std::int32_t, std::int32_t)>;

    OverlappedContext() = default;
    OverlappedContext(const OverlappedContext&) = delete;
    OverlappedContext& operator=(const OverlappedContext&) = delete;

    // Stores the socket and the callback for the next call.
    void Prepare(socket::Socket* socket, Callback callback)
    {
        m_transferred = 0;
        m_socket = socket;
        m_callback = std::move(callback);
    }

    socket::Socket* GetSocket() const { return m_socket; }
    bool HasCallback() const { return static_cast<bool>(m_callback); }
    // Takes the callback out, leaving none (so that running it may prepare the context again).
    Callback TakeCallback()
    {
        Callback callback = std::move(m_callback);
        m_callback = nullptr;
        return callback;
    }
    void ClearCallback() { m_callback = nullptr; }
    bool IsPosted() const { return m_portHold != nullptr; }

private:
    friend class IOCPProcessorCore;

    std::uint32_t m_transferred = 0;
    socket::Socket* m_socket = nullptr;
    Callback m_callback;
    // The port's reference while a call is pending, and the links of the processor's list of pending calls.
    std::shared_ptr<OverlappedContext> m_portHold;
    OverlappedContext* m_previousPosted = nullptr;
    OverlappedContext* m_nextPosted = nullptr;
};

} // namespace nolva::net::channel
