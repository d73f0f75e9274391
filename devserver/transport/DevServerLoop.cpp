// The loop side of DevServer: rounds of passes while the sockets have work, the wait on the sockets when
// they have none, and the login deadline.
#include "devserver/DevServer.h"

#include "devserver/DevServerLog.h"
#include "net/channel/ServerSocketChannel.h"
#include "net/channel/SocketChannel.h"
#include "net/message/DefaultServerMessageChannel.h"
#include "net/socket/Socket.h"
#include "net/util/Clock.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <poll.h>
#include <vector>

namespace nolva::devserver
{

namespace
{

using net::util::kNanosecondsPerMillisecond;

int HandleOf(const std::shared_ptr<net::message::ServerMessageChannel>& server)
{
    const auto* channel = dynamic_cast<const net::message::DefaultServerMessageChannel*>(server.get());
    if (channel == nullptr || channel->GetServerSocketChannel() == nullptr)
    {
        return net::socket::kInvalidSocket;
    }
    const net::socket::Socket* socket = channel->GetServerSocketChannel()->GetSocket();
    return socket != nullptr ? socket->GetHandle() : net::socket::kInvalidSocket;
}

int HandleOf(const std::shared_ptr<net::message::MessageChannel>& channel)
{
    if (channel == nullptr || channel->GetSocketChannel() == nullptr)
    {
        return net::socket::kInvalidSocket;
    }
    const net::socket::Socket* socket = channel->GetSocketChannel()->GetSocket();
    return socket != nullptr ? socket->GetHandle() : net::socket::kInvalidSocket;
}

// The sockets of one transport, as poll entries.
void Watch(std::vector<pollfd>& entries, int handle)
{
    if (handle == net::socket::kInvalidSocket)
    {
        return;
    }
    // Reliable-UDP peers share their listener's socket: one entry each.
    if (std::none_of(entries.begin(), entries.end(), [handle](const pollfd& e) { return e.fd == handle; }))
    {
        entries.push_back(pollfd{handle, POLLIN, 0});
    }
}

} // namespace

std::int64_t DevServer::Run(const std::atomic<bool>& stop, std::chrono::milliseconds idle)
{
    const int idleMs = static_cast<int>(std::clamp<std::int64_t>(idle.count(), 0, 60'000));
    std::int64_t rounds = 0;
    // Rounds left that wait 1 ms at most: a pass can leave work queued inside a transport (an accepted
    // socket not yet open, a send posted) that no socket shows as ready.
    int settling = kSettleRounds;
    while (!stop.load())
    {
        ++rounds;
        Process();
        bool busy = false;
        for (int step = 0; step < kMaxStepsPerRound && !stop.load(); ++step)
        {
            const Readiness ready = WaitReady(0);
            busy = ready.Any();
            if (!busy)
            {
                break;
            }
            settling = kSettleRounds;
            // A pass may drop the last outside owner; the step finishes on this one.
            const std::shared_ptr<DevServer> self = shared_from_this();
            if (ready.tcp)
            {
                m_tcpProcessor->Process();
            }
            // The listener reads one datagram a pass; a few passes per look at the sockets spare a poll
            // for each datagram and still let the others in every few.
            for (int pass = 0; ready.reliableUdp && pass < kReliableUdpPassesPerStep; ++pass)
            {
                m_reliableUdpProcessor->Process();
            }
            if (ready.multiPort && m_multiPort != nullptr)
            {
                m_multiPort->Process();
            }
            if (ready.http)
            {
                m_httpAuth.Process();
            }
        }
        if (busy || stop.load())
        {
            continue;
        }
        const bool settle = settling > 0;
        settling = settle ? settling - 1 : 0;
        if (WaitReady(settle ? std::min(idleMs, 1) : idleMs).Any())
        {
            settling = kSettleRounds;
        }
    }
    return rounds;
}

DevServer::Readiness DevServer::WaitReady(int timeoutMs)
{
    // Entries in transport order: TCP, reliable UDP, multi-port; the ends of each part are kept.
    std::vector<pollfd> entries;
    entries.reserve(m_connections.size() + 3);
    Watch(entries, HandleOf(m_master));
    Watch(entries, HandleOf(m_roomTcp));
    for (const auto& [id, connection] : m_connections)
    {
        if (connection->GetTransport() == Transport::kMasterTcp ||
            connection->GetTransport() == Transport::kRoomTcp)
        {
            Watch(entries, HandleOf(connection->GetChannel()));
        }
    }
    const std::size_t tcpEnd = entries.size();
    Watch(entries, HandleOf(m_roomReliableUdp));
    const std::size_t reliableUdpEnd = entries.size();
    // The acceptor's own listeners are its own; its sessions' sockets are seen here, the rest of its work
    // at least once per idle wait.
    if (m_multiPort != nullptr)
    {
        for (const std::shared_ptr<MultiPortSession>& session : m_multiPort->GetSessions())
        {
            Watch(entries, HandleOf(session->GetTcpChannel()));
            Watch(entries, HandleOf(session->GetUdpChannel()));
        }
    }
    const std::size_t multiPortEnd = entries.size();
    Watch(entries, m_httpAuth.GetPollHandle());
    Readiness ready;
    if (entries.empty())
    {
        return ready;
    }
    if (::poll(entries.data(), entries.size(), timeoutMs) <= 0)
    {
        // Nothing ready, or interrupted (a signal that sets the stop flag): the caller looks again.
        return ready;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].revents == 0)
        {
            continue;
        }
        (i < tcpEnd           ? ready.tcp
         : i < reliableUdpEnd ? ready.reliableUdp
         : i < multiPortEnd   ? ready.multiPort
                              : ready.http) = true;
    }
    return ready;
}

void DevServer::CloseLateLogins()
{
    if (!m_config.m_requireLogin || m_config.m_loginDeadlineMs <= 0 || m_connections.empty())
    {
        return;
    }
    const std::int64_t deadlineMs = std::min<std::int64_t>(
        m_config.m_loginDeadlineMs, std::numeric_limits<std::int64_t>::max() / kNanosecondsPerMillisecond);
    const std::int64_t now = Now();
    std::vector<std::shared_ptr<Connection>> late;
    // Ids follow the order of opening, and so do the open times: the first young one ends the walk.
    for (const auto& [id, connection] : m_connections)
    {
        if (now - connection->GetOpenedAt() < deadlineMs * kNanosecondsPerMillisecond)
        {
            break;
        }
        if (!connection->IsLoggedIn() && !connection->IsClosing())
        {
            late.push_back(connection);
        }
    }
    // Closed after the walk: a close may end the connection, and its entry, at once.
    for (const std::shared_ptr<Connection>& connection : late)
    {
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " not logged in within "
                                                        << deadlineMs << " ms, closed");
        connection->Close();
    }
}

} // namespace nolva::devserver
