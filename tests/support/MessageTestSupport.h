// Helpers for the message-channel tests: a small message class, listeners that record every event as a
// line of text, and frames built by hand for a raw peer.
#pragma once

#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ServerMessageChannel.h"
#include "net/message/ServerMessageChannelListener.h"
#include "net/object/MetaClassT.h"
#include "support/ChannelTestSupport.h"
#include "support/WireBytes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::message::test
{

using net::test::Bytes;
using Events = std::vector<std::string>;

// The message class these helpers know by type. RecordingListener logs a Ping by its sequence and
// keeps its text, while a message of another class is logged by its class name alone.
class Ping final : public object::Object
{
public:
    NOLVA_OBJECT(Ping)
    std::int32_t m_sequence = 0;
    std::string m_text;
};

inline void Ping::Describe(object::ClassDescription<Ping>& description)
{
    description.WireName("test.Ping").ClassId(0x50494e47).Base<object::Object>();
    description.Property("m_sequence", &Ping::m_sequence).Property("m_text", &Ping::m_text);
}

// Builds the object form, for sending through a channel. PingFrame builds the same message as raw
// bytes.
inline std::shared_ptr<Ping> MakePing(std::int32_t sequence, std::string text = {})
{
    auto ping = std::make_shared<Ping>();
    ping->m_sequence = sequence;
    ping->m_text = std::move(text);
    return ping;
}

// Encodes the Ping and then puts the framing around the body, so that a raw peer can write to a
// server a message that no client channel has produced.
inline Bytes PingFrame(std::int32_t sequence, std::string text = {})
{
    // The encoder and the framing helper take their Bytes from different namespaces, so the body
    // is copied over by iterators on the next line.
    const nolva::test::Bytes body = nolva::test::Encode(MakePing(sequence, std::move(text)));
    return net::test::Frame(Bytes(body.begin(), body.end()));
}

// Records "connect", "message 7" (a Ping's sequence, or "message null" / "message <class>"), "send 12" (the
// frame length), "close", "error 1001" and "detach" in its own log, and with its name in front into a
// shared log when one is given; optional hooks run after the record is made.
class RecordingListener : public MessageChannelListener
{
public:
    // The separating space belongs to the prefix, so an empty name leaves no leading blank in the
    // shared log. A listener named "server channel" writes "server channel connect" there and
    // plain "connect" in its own log.
    explicit RecordingListener(std::string name = {}, std::shared_ptr<Events> shared = nullptr)
        : m_prefix(name.empty() ? std::string() : name + " "), m_shared(std::move(shared))
    {
    }

    // The line is recorded before the hook runs, so a hook already finds "connect" in the log, and
    // whatever it sets off is logged after it.
    void OnConnect(const MessageChannelEvent& event) override
    {
        Record("connect");
        if (m_onConnect)
        {
            m_onConnect(event);
        }
    }
    void OnMessage(const MessageChannelMessageEvent& event) override
    {
        // Counts null and foreign messages too, so Messages() equals the size of Lengths() once a
        // call has passed the line that stores the length.
        ++m_messages;
        if (event.message == nullptr)
        {
            Record("message null");
        }
        else if (auto ping = std::dynamic_pointer_cast<Ping>(event.message))
        {
            Record("message " + std::to_string(ping->m_sequence));
            // Only Pings add a text. After a null message and then a Ping, Texts() has one entry
            // and Lengths() two, so their indexes match only when every message was a Ping.
            m_texts.push_back(ping->m_text);
        }
        else
        {
            Record("message " + event.message->GetMetaClass()->GetName());
        }
        // Stored before the hook runs, so a hook that looks at Lengths() finds its own message
        // last.
        m_lengths.push_back(event.length);
        if (m_onMessage)
        {
            m_onMessage(event);
        }
    }
    void OnSend(const MessageChannelMessageEvent& event) override
    {
        // The flag governs the log line only; m_onSend runs either way.
        if (m_recordSends)
        {
            Record("send " + std::to_string(event.length));
        }
        if (m_onSend)
        {
            m_onSend(event);
        }
    }
    void OnClose(const MessageChannelEvent&) override { Record("close"); }
    void OnError(const MessageChannelErrorEvent& event) override
    {
        Record("error " + std::to_string(event.code));
        if (m_onError)
        {
            m_onError(event);
        }
    }
    void OnDetach() override { Record("detach"); }

    const test::Events& Log() const { return m_events; }
    // Compares whole lines of the unprefixed log: "send" does not match "send 12", and a name in
    // front is never part of the match.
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
    int Messages() const { return m_messages; }
    const std::vector<std::string>& Texts() const { return m_texts; }
    const std::vector<std::uint32_t>& Lengths() const { return m_lengths; }

    bool m_recordSends = false;
    // Each hook holds one callable, so assigning another replaces the first. An empty one is
    // skipped.
    std::function<void(const MessageChannelEvent&)> m_onConnect;
    std::function<void(const MessageChannelMessageEvent&)> m_onMessage;
    std::function<void(const MessageChannelMessageEvent&)> m_onSend;
    std::function<void(const MessageChannelErrorEvent&)> m_onError;

private:
    // Keeps both logs in step. The private one shows this listener's events alone, the shared one
    // shows how events of several listeners interleave, which is why only that one needs the name.
    void Record(const std::string& event)
    {
        m_events.push_back(event);
        if (m_shared != nullptr)
        {
            m_shared->push_back(m_prefix + event);
        }
    }

    std::string m_prefix;
    std::shared_ptr<test::Events> m_shared;
    test::Events m_events;
    int m_messages = 0;
    std::vector<std::string> m_texts;
    std::vector<std::uint32_t> m_lengths;
};

// Records the server events and gives each accepted channel a RecordingListener (kept here, in order).
class ServerRecorder : public ServerMessageChannelListener
{
public:
    // Without a shared log the recorder makes its own, so m_events is not null and can be written
    // and handed to the channel listeners without a check.
    explicit ServerRecorder(std::string name = "server", std::shared_ptr<Events> shared = nullptr)
        : m_name(std::move(name)), m_events(shared ? shared : std::make_shared<Events>())
    {
    }

    // Makes a new listener on each call and configures it before handing it over, so hooks set by
    // m_configure are in place before the channel can report its first event. The listener joins
    // Created() only after m_configure has run.
    std::shared_ptr<MessageChannelListener> CreateChannelListener() override
    {
        // The channel listener writes into the recorder's log as well, so "server accept" and
        // "server channel message 7" appear there in the order they happened.
        auto listener = std::make_shared<RecordingListener>(m_name + " channel", m_events);
        if (m_configure)
        {
            m_configure(*listener);
        }
        m_created.push_back(listener);
        return listener;
    }
    void OnListen(const ServerMessageChannelEvent&) override { m_events->push_back(m_name + " listen"); }
    void OnAccept(const ServerMessageChannelAcceptEvent& event) override
    {
        m_events->push_back(m_name + " accept");
        // This reference keeps the accepted channel alive until ForgetAccepted is called or the
        // recorder goes.
        m_accepted.push_back(event.channel);
    }
    void OnClose(const ServerMessageChannelEvent&) override { m_events->push_back(m_name + " close"); }
    void OnError(const ServerMessageChannelErrorEvent& event) override
    {
        m_events->push_back(m_name + " error " + std::to_string(event.code));
    }
    void OnDetach() override { m_events->push_back(m_name + " detach"); }

    const test::Events& Log() const { return *m_events; }
    // Lines here carry the name, so a test asks for "server listen", unlike
    // RecordingListener::Has, which takes the bare event.
    bool Has(const std::string& event) const
    {
        for (const auto& e : *m_events)
        {
            if (e == event)
            {
                return true;
            }
        }
        return false;
    }
    const std::vector<std::shared_ptr<RecordingListener>>& Created() const { return m_created; }
    const std::vector<std::shared_ptr<MessageChannel>>& Accepted() const { return m_accepted; }
    // Lets go of the channels only. The listeners in Created() stay, so their logs can still be
    // read.
    void ForgetAccepted() { m_accepted.clear(); }

    // Runs on every listener made for an accepted channel.
    std::function<void(RecordingListener&)> m_configure;

private:
    std::string m_name;
    std::shared_ptr<test::Events> m_events;
    std::vector<std::shared_ptr<RecordingListener>> m_created;
    std::vector<std::shared_ptr<MessageChannel>> m_accepted;
};

} // namespace nolva::net::message::test

#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MessageChannelProcessor.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{

// One TCP message-channel processor with a server on a kernel-chosen loopback port, pumped in this thread.
class MessageHarness : public ::testing::Test
{
protected:
    // Making the metaclass registers it, which the object stream needs to find Ping by its class
    // id when a frame arrives.
    void SetUp() override { object::MetaClassT<Ping>::GetInstance(); }

    void Process() { m_processor->Process(); }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return net::test::PumpUntil([this] { Process(); }, done);
    }
    // Runs a fixed number of passes with no condition, which suits a check that something does not
    // happen.
    void PumpFor(int iterations = 200)
    {
        net::test::PumpFor([this] { Process(); }, iterations);
    }

    // Starts the server (host "127.0.0.1" or "::1") and waits until it listens.
    void StartServer(const std::string& host = "127.0.0.1",
                     std::shared_ptr<MessageChannelConfig> channelConfig = nullptr)
    {
        ServerMessageChannelConfig config;
        config.m_host = host;
        // Port 0 leaves the choice to the kernel, so the real port can be read only once the
        // server is listening.
        config.m_port = 0;
        config.m_channelConfig =
            channelConfig != nullptr ? channelConfig : std::make_shared<MessageChannelConfig>();
        m_server = m_processor->CreateServerChannel(config, m_serverRecorder);
        // A failed ASSERT returns from StartServer alone. The calling test goes on, with m_port
        // not updated.
        ASSERT_TRUE(PumpUntil([&] { return m_server->IsConnected(); }));
        m_port = m_server->GetLocalAddress().GetPort();
    }

    // A client channel to the server; waits until both ends have connected.
    std::shared_ptr<MessageChannel> Connect(const std::shared_ptr<RecordingListener>& listener,
                                            const std::string& host = "127.0.0.1")
    {
        MessageChannelConfig config;
        config.m_host = host;
        // Holds the server's port only after StartServer has succeeded.
        config.m_port = m_port;
        // Taken before the new connection starts. With two channels already accepted the wait is
        // for a third, whereas a test for "not empty" would pass at once for every client after
        // the first.
        const std::size_t accepted = m_serverRecorder->Accepted().size();
        auto channel = m_processor->CreateChannel(config, listener);
        // ASSERT cannot be used in a function that returns a value, so after a timeout the test is
        // marked failed and the channel is still returned.
        EXPECT_TRUE(PumpUntil(
            [&] { return listener->Has("connect") && m_serverRecorder->Accepted().size() > accepted; }));
        return channel;
    }

    // A raw peer connected to the server; waits until the server has accepted it.
    net::test::RawSocket ConnectRaw()
    {
        const std::size_t accepted = m_serverRecorder->Accepted().size();
        // No server pass runs during this call, as everything shares one thread; the accept is
        // seen by the pumping below.
        net::test::RawSocket peer = net::test::RawSocket::Connect(m_port);
        EXPECT_TRUE(peer.IsOpen());
        EXPECT_TRUE(PumpUntil([&] { return m_serverRecorder->Accepted().size() > accepted; }));
        return peer;
    }

    // Closes the server and waits for its detach, so that nothing is left holding itself.
    void TearDown() override
    {
        // Null in a test that never started a server.
        if (m_server != nullptr)
        {
            m_server->Close();
            EXPECT_TRUE(PumpUntil([&] { return m_server->GetListeners().empty(); }));
        }
    }

    // Members are destroyed in reverse order, so the references to the server and the recorder go
    // before the processor they work with.
    std::unique_ptr<MessageChannelProcessor> m_processor = std::make_unique<DefaultMessageChannelProcessor>();
    std::shared_ptr<ServerRecorder> m_serverRecorder = std::make_shared<ServerRecorder>();
    std::shared_ptr<ServerMessageChannel> m_server;
    std::uint16_t m_port = 0;
};

} // namespace nolva::net::message::test
