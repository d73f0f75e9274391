/*
 * Moves datagrams between two non-blocking sockets through a queue ordered by due time. Pump
 * drains both sockets, putting each datagram through the filter and then the seeded draws for
 * loss, duplication and delay, and afterwards sends what is due. The server's address is fixed at
 * construction, while the client's is learned from its traffic, so answers can go back only once
 * the client has sent something.
 */
#include "support/LossyUdpRelay.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace nolva::test
{

namespace
{

// Above the largest payload a 16-bit UDP length allows, so recvfrom cuts nothing off.
constexpr std::size_t kMaxDatagram = 65536;

RawSocket OpenBound(int family)
{
    RawSocket socket = RawSocket::Bound(family, SOCK_DGRAM | SOCK_NONBLOCK);
    if (socket.IsOpen())
    {
        // Room for bursts, so that the kernel drops nothing the seeded faults did not decide.
        const int size = 4 * 1024 * 1024;
        ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(socket.Fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return socket;
}

} // namespace

LossyUdpRelay::LossyUdpRelay(std::uint16_t serverPort, Faults faults, std::uint32_t seed, int family)
    : m_front(OpenBound(family)), m_back(OpenBound(family)), m_faults(faults), m_random(seed),
      m_buffer(kMaxDatagram)
{
    m_server = LoopbackAddress(family, serverPort, m_serverLength);
}

std::uint32_t LossyUdpRelay::SeedFromEnvironment(std::uint32_t fallback)
{
    const char* text = std::getenv("NOLVA_RELAY_SEED");
    if (text == nullptr || *text == '\0')
    {
        return fallback;
    }
    // Base 0 accepts decimal, hex and octal, so "0x10" gives 16.
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
}

// Uses the last Pump's time and fresh arrival numbers, so released datagrams follow those already
// queued for that time. They skip the random faults.
void LossyUdpRelay::ReleaseHeld()
{
    for (Pending& pending : m_held)
    {
        m_pending.emplace(std::make_pair(m_now, m_arrivals++), std::move(pending));
    }
    m_held.clear();
}

void LossyUdpRelay::Pump(std::int64_t nowMs)
{
    m_now = nowMs;
    ReadSide(m_front.Fd(), Direction::kToServer, nowMs);
    ReadSide(m_back.Fd(), Direction::kToClient, nowMs);
    // A datagram read at 100 with a delay of 15 leaves in the first Pump whose nowMs is at least
    // 115.
    while (!m_pending.empty() && m_pending.begin()->first.first <= nowMs)
    {
        const Pending pending = std::move(m_pending.begin()->second);
        m_pending.erase(m_pending.begin());
        Send(pending);
    }
}

void LossyUdpRelay::ReadSide(int fd, Direction direction, std::int64_t nowMs)
{
    Datagram& buffer = m_buffer;
    for (;;)
    {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            // An empty socket ends the loop here, as does any other error.
            return;
        }
        if (direction == Direction::kToServer)
        {
            // The latest sender becomes the client, also for answers already queued.
            m_client = from;
            m_clientLength = fromLength;
        }
        ++m_counters.received;
        Datagram bytes(buffer.begin(), buffer.begin() + n);
        if (m_logging)
        {
            m_log.emplace_back(direction, bytes);
        }
        const Verdict verdict = m_filter ? m_filter(direction, bytes) : Verdict::kPass;
        if (verdict == Verdict::kDrop)
        {
            ++m_counters.dropped;
            continue;
        }
        if (verdict == Verdict::kHold)
        {
            m_held.push_back(Pending{direction, std::move(bytes)});
            continue;
        }
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // The draw lies in [0, 1), so a loss of 0 drops nothing and 1 drops everything.
        if (chance(m_random) < m_faults.loss)
        {
            ++m_counters.dropped;
            continue;
        }
        const bool twice = chance(m_random) < m_faults.duplicate;
        std::uniform_int_distribution<std::int64_t> delay(0, std::max<std::int64_t>(m_faults.maxDelayMs, 0));
        if (twice)
        {
            ++m_counters.duplicated;
            // Each copy draws its own delay, so the two can leave in different Pumps.
            Schedule(direction, bytes, nowMs + delay(m_random));
        }
        Schedule(direction, std::move(bytes), nowMs + delay(m_random));
    }
}

void LossyUdpRelay::Schedule(Direction direction, Datagram bytes, std::int64_t dueMs)
{
    m_pending.emplace(std::make_pair(dueMs, m_arrivals++), Pending{direction, std::move(bytes)});
}

// A failed send, or an answer while no client is known, is not retried and leaves the counters
// unchanged.
void LossyUdpRelay::Send(const Pending& pending)
{
    ssize_t sent = -1;
    if (pending.direction == Direction::kToServer)
    {
        sent = ::sendto(m_back.Fd(), pending.bytes.data(), pending.bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&m_server), m_serverLength);
    }
    else if (m_clientLength > 0)
    {
        sent = ::sendto(m_front.Fd(), pending.bytes.data(), pending.bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&m_client), m_clientLength);
    }
    if (sent >= 0)
    {
        ++m_counters.sent;
    }
}

} // namespace nolva::test
