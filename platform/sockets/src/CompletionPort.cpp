// The public completion port: a handle on its engine (PortCore).
#include "nolva/platform/sockets/CompletionPort.h"

#include "PortCore.h"

namespace nolva::platform::sockets
{

// Forwards each call on the public port to the PortCore that the constructor allocates, passing
// arguments and results through unchanged; m_core is used without a null check, so the engine must
// exist for as long as calls are made.
CompletionPort::CompletionPort() : m_core(std::make_unique<PortCore>()) {}

// Defined here rather than inline because destroying the owned engine needs the complete PortCore
// type, which PortCore.h supplies.
CompletionPort::~CompletionPort() = default;

bool CompletionPort::IsOpen() const { return m_core->IsOpen(); }

bool CompletionPort::Associate(SocketHandle socket, CompletionKey key)
{
    return m_core->Associate(socket, key);
}

bool CompletionPort::PostReceive(SocketHandle socket, const Segment* segments, std::size_t count,
                                 Overlapped* overlapped)
{
    return m_core->PostReceive(socket, segments, count, overlapped);
}

bool CompletionPort::PostSend(SocketHandle socket, const Segment* segments, std::size_t count,
                              Overlapped* overlapped)
{
    return m_core->PostSend(socket, segments, count, overlapped);
}

bool CompletionPort::PostConnect(SocketHandle socket, const sockaddr* address, socklen_t length,
                                 Overlapped* overlapped)
{
    return m_core->PostConnect(socket, address, length, overlapped);
}

// When a connection is taken, the engine duplicates it onto acceptSocket's descriptor number, so
// the caller's handle stays the same while the socket behind it is replaced.
bool CompletionPort::PostAccept(SocketHandle listener, SocketHandle acceptSocket, Overlapped* overlapped)
{
    return m_core->PostAccept(listener, acceptSocket, overlapped);
}

// The engine shuts down only the write side; the handle stays open and still needs CloseSocket.
bool CompletionPort::PostDisconnect(SocketHandle socket, Overlapped* overlapped)
{
    return m_core->PostDisconnect(socket, overlapped);
}

bool CompletionPort::Cancel(SocketHandle socket, Overlapped* overlapped)
{
    return m_core->Cancel(socket, overlapped);
}

bool CompletionPort::Dequeue(Completion& completion, std::uint32_t timeoutMs)
{
    return m_core->Dequeue(completion, timeoutMs);
}

std::size_t CompletionPort::OutstandingCount() const { return m_core->OutstandingCount(); }

} // namespace nolva::platform::sockets
