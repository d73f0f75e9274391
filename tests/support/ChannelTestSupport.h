// Helpers for the transport tests: a plain POSIX socket as the far end of a connection, ports chosen by the
// kernel, bounded pumping of processors, and a socket-level listener that records what it hears.
#pragma once

#include "net/channel/ServerSocketChannel.h"
#include "net/channel/ServerSocketChannelListener.h"
#include "net/channel/SocketChannel.h"
#include "net/channel/SocketChannelListener.h"
#include "net/frame/Frame.h"
#include "support/RawSocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nolva::net::test
{

using Bytes = std::vector<char>;

// Calls `process` until `done` holds, yielding now and then so that the kernel moves loopback bytes; a
// wall-clock guard of 10 s keeps a broken test from hanging. A caller whose passes advance a manual clock
// bounds them with `maxIterations`; waits on real time have no bound but the guard, since a fast machine
// runs through any fixed count before a real timer fires.
inline bool PumpUntil(const std::function<void()>& process, const std::function<bool()>& done,
                      int maxIterations = std::numeric_limits<int>::max())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < maxIterations; ++i)
    {
        if (done())
        {
            return true;
        }
        process();
        if (i % 64 == 63)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    return done();
}

// Calls `process` a fixed number of times (to show that something does not happen).
inline void PumpFor(const std::function<void()>& process, int iterations = 200)
{
    for (int i = 0; i < iterations; ++i)
    {
        process();
        if (i % 16 == 15)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

using nolva::test::ClosedPort;
using nolva::test::FullListener;
using nolva::test::HasIPv6Loopback;
using nolva::test::LoopbackAddress;
using nolva::test::RawSocket;

// A big-endian length followed by the body.
inline Bytes Frame(const Bytes& body) { return frame::FrameBody(body); }

// A socket-level listener that writes every event into a log ("connect", "read", "close", "error 1001",
// "detach") and keeps the bytes it reads.
class SocketEventLog : public channel::SocketChannelListener
{
public:
    void OnConnect(const channel::SocketChannelEvent&) override { m_events.push_back("connect"); }
    void OnRead(const channel::SocketChannelEvent& event) override
    {
        buffer::ListBuffer* buffer = event.channel->GetReadBuffer();
        const std::size_t n = buffer->ReadableBytes();
        const std::size_t start = m_bytes.size();
        m_bytes.resize(start + n);
        buffer->Read(m_bytes.data() + start, n);
        ++m_reads;
        if (m_onRead)
        {
            m_onRead(event);
        }
    }
    void OnPacket(const channel::SocketChannelPacketEvent&) override { m_events.push_back("packet"); }
    void OnClose(const channel::SocketChannelEvent&) override { m_events.push_back("close"); }
    void OnError(const channel::SocketChannelErrorEvent& event) override
    {
        m_events.push_back("error " + std::to_string(event.code));
        if (m_onError)
        {
            m_onError(event);
        }
    }
    void OnDetach() override { m_events.push_back("detach"); }

    const std::vector<std::string>& Events() const { return m_events; }
    bool Has(const std::string& event) const
    {
        for (const auto& e : m_events)
        {
            if (e == event)
            {
                return true;
            }
        }
        return false;
    }
    const Bytes& Received() const { return m_bytes; }
    int Reads() const { return m_reads; }

    std::function<void(const channel::SocketChannelEvent&)> m_onRead;
    std::function<void(const channel::SocketChannelErrorEvent&)> m_onError;

private:
    std::vector<std::string> m_events;
    Bytes m_bytes;
    int m_reads = 0;
};

// A server-socket-level listener: records its events and gives each accepted channel a SocketEventLog.
class ServerEventLog : public channel::ServerSocketChannelListener
{
public:
    std::shared_ptr<channel::SocketChannelListener> CreateChannelListener() override
    {
        m_accepted.push_back(std::make_shared<SocketEventLog>());
        return m_accepted.back();
    }
    void OnListen(const channel::ServerSocketChannelEvent&) override { m_events.push_back("listen"); }
    void OnAccept(const channel::ServerSocketChannelAcceptEvent& event) override
    {
        m_events.push_back("accept");
        m_channels.push_back(event.channel);
    }
    void OnClose(const channel::ServerSocketChannelEvent&) override { m_events.push_back("close"); }
    void OnError(const channel::ServerSocketChannelErrorEvent& event) override
    {
        m_events.push_back("error " + std::to_string(event.code));
    }
    void OnDetach() override { m_events.push_back("detach"); }

    const std::vector<std::string>& Events() const { return m_events; }
    // The listeners given to accepted channels, and the channels, in the order of acceptance.
    const std::vector<std::shared_ptr<SocketEventLog>>& Accepted() const { return m_accepted; }
    const std::vector<std::shared_ptr<channel::SocketChannel>>& Channels() const { return m_channels; }
    void ForgetChannels() { m_channels.clear(); }

private:
    std::vector<std::string> m_events;
    std::vector<std::shared_ptr<SocketEventLog>> m_accepted;
    std::vector<std::shared_ptr<channel::SocketChannel>> m_channels;
};

} // namespace nolva::net::test
