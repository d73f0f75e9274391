// An in-process UDP relay between one client and one UDP server on the loopback address, for transport
// tests: each datagram may be dropped, duplicated and delayed (which reorders) by a seeded generator, and a
// filter may drop or hold chosen datagrams. Time is the caller's (virtual milliseconds), so a test drives
// delays with the same clock as the protocol. Single-threaded: Pump moves datagrams, nothing runs behind it.
#pragma once

#include "support/RawSocket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace nolva::test
{

class LossyUdpRelay
{
public:
    enum class Direction
    {
        kToServer,
        kToClient,
    };
    enum class Verdict
    {
        kPass, // then subject to the random faults
        kDrop,
        kHold, // kept until ReleaseHeld
    };
    using Datagram = std::vector<char>;
    using Filter = std::function<Verdict(Direction, const Datagram&)>;

    struct Faults
    {
        double loss = 0;             // probability that a datagram is dropped
        double duplicate = 0;        // probability that a passed datagram is sent twice
        std::int64_t maxDelayMs = 0; // each copy waits a uniform 0..maxDelayMs
    };

    struct Counters
    {
        std::size_t received = 0;
        std::size_t sent = 0;
        std::size_t dropped = 0; // by the faults or the filter
        std::size_t duplicated = 0;
    };

    // Relays to the server at the loopback address of the family and serverPort.
    LossyUdpRelay(std::uint16_t serverPort, Faults faults, std::uint32_t seed, int family = AF_INET);
    LossyUdpRelay(const LossyUdpRelay&) = delete;
    LossyUdpRelay& operator=(const LossyUdpRelay&) = delete;

    bool IsOpen() const { return m_front.IsOpen() && m_back.IsOpen(); }
    // The port the client sends to.
    std::uint16_t GetPort() const { return m_front.Port(); }

    void SetFaults(const Faults& faults) { m_faults = faults; }
    // Asked before the faults about every datagram received.
    void SetFilter(Filter filter) { m_filter = std::move(filter); }
    // Held datagrams become due at the next Pump, in the order they were held.
    void ReleaseHeld();
    // Reads what both sides sent, then sends every datagram due at nowMs.
    void Pump(std::int64_t nowMs);

    const Counters& GetCounters() const { return m_counters; }
    // Every datagram received, in arrival order.
    const std::vector<std::pair<Direction, Datagram>>& GetLog() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // On by default; a long run (a benchmark) turns it off to keep copies out of its loop.
    void SetLogging(bool logging) { m_logging = logging; }

    // The seed in NOLVA_RELAY_SEED when set (to reproduce a failure), else the fallback.
    static std::uint32_t SeedFromEnvironment(std::uint32_t fallback);

private:
    struct Pending
    {
        Direction direction;
        Datagram bytes;
    };

    void ReadSide(int fd, Direction direction, std::int64_t nowMs);
    void Schedule(Direction direction, Datagram bytes, std::int64_t dueMs);
    void Send(const Pending& pending);

    RawSocket m_front; // faces the client
    RawSocket m_back;  // faces the server
    sockaddr_storage m_server{};
    socklen_t m_serverLength = 0;
    sockaddr_storage m_client{};
    socklen_t m_clientLength = 0;
    Faults m_faults;
    std::mt19937 m_random;
    Filter m_filter;
    // Keyed by due time, then arrival, so equal delays keep their order.
    std::map<std::pair<std::int64_t, std::uint64_t>, Pending> m_pending;
    std::vector<Pending> m_held;
    std::uint64_t m_arrivals = 0;
    std::int64_t m_now = 0;
    Counters m_counters;
    std::vector<std::pair<Direction, Datagram>> m_log;
    bool m_logging = true;
    Datagram m_buffer; // one read, reused
};

} // namespace nolva::test
