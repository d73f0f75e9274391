// The transport settings' Validate on both socket processors (TCP and reliable UDP): settings that can make
// no working channel are refused when the channel is made, with a WARN naming the setting and the code, and
// the channel fails at its first Process instead of connecting to read nothing; the bounds themselves pass.
#include "net/channel/IOCPSocketProcessor.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/channel/SocketErrors.h"
#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::channel
{
namespace
{

using Events = std::vector<std::string>;

// Valid (empty) when `expected` is null, else a reason that contains it.
void ExpectRefusal(const std::string& refusal, const char* expected)
{
    // Null needs its own branch, because std::string::find may not be given a null pointer.
    if (expected == nullptr)
    {
        EXPECT_EQ(refusal, "");
    }
    else
    {
        // Only a part is compared, so a row can name the setting and its value without repeating
        // the limits that follow in the text.
        EXPECT_NE(refusal.find(expected), std::string::npos) << refusal;
    }
}

// Each row changes one field of otherwise default settings, so a refusal can only come from that
// field. The values sit on both sides of a bound: 0 and 1 at the lower end of the buffer size, the
// limit and the limit plus one at the upper.
TEST(SettingsValidateTest, EachSettingIsJudgedAtItsBounds)
{
    struct Case
    {
        const char* name;
        // Changes the default settings in place. A row with an empty body tests the defaults
        // themselves.
        std::function<void(SocketChannelConfig&)> set;
        const char* refusal; // null: valid
    };
    const Case cases[] = {
        {"defaults", [](SocketChannelConfig&) {}, nullptr},
        {"buffer of one byte", [](SocketChannelConfig& c) { c.m_bufferSize = 1; }, nullptr},
        {"buffer of 0 bytes", [](SocketChannelConfig& c) { c.m_bufferSize = 0; },
         "m_bufferSize 0 is outside 1.."},
        {"negative buffer", [](SocketChannelConfig& c) { c.m_bufferSize = -1; },
         "m_bufferSize -1 is outside"},
        {"buffer at the read buffer's limit",
         [](SocketChannelConfig& c) { c.m_bufferSize = SocketChannelConfig::kMaxBufferBytes; }, nullptr},
        {"buffer one beyond",
         [](SocketChannelConfig& c) { c.m_bufferSize = SocketChannelConfig::kMaxBufferBytes + 1; },
         "m_bufferSize"},
        {"body limit of one byte", [](SocketChannelConfig& c) { c.m_maxBodyBytes = 1; }, nullptr},
        {"body limit of 0", [](SocketChannelConfig& c) { c.m_maxBodyBytes = 0; }, "m_maxBodyBytes is 0"},
        // Time-outs of 0 or less mean the default, as they always did.
        {"connect time-out 0", [](SocketChannelConfig& c) { c.m_connectTimeout = 0; }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SocketChannelConfig config;
        c.set(config);
        ExpectRefusal(config.Validate(), c.refusal);
        ServerSocketChannelConfig server;
        // The same settings are judged a second time as those of the channels a server accepts.
        // The server holds them through a shared pointer, so it gets its own copy of the row's
        // values.
        server.m_channelConfig = std::make_shared<SocketChannelConfig>(config);
        // Only valid or refused is compared here, because the server puts "accepted channels: " in
        // front of the reason.
        EXPECT_EQ(server.Validate().empty(), c.refusal == nullptr);
    }
    EXPECT_EQ(ServerSocketChannelConfig{}.Validate(), "") << "no accepted-channel settings: the defaults";

    struct SettingsCase
    {
        const char* name;
        std::function<void(RUDPSettings&)> set;
        const char* refusal;
    };
    // These settings belong to the reliable-UDP processor as a whole and not to a single channel.
    // A payload limit of 4 just fits the shortest header, so 3 is the first value refused. For the
    // socket buffers 0 is a valid choice that leaves the system's sizes alone, and only negative
    // values are refused.
    const SettingsCase settingsCases[] = {
        {"defaults", [](RUDPSettings&) {}, nullptr},
        {"one half-open peer", [](RUDPSettings& s) { s.maxHalfOpenPeers = 1; }, nullptr},
        {"no half-open peer", [](RUDPSettings& s) { s.maxHalfOpenPeers = 0; }, "maxHalfOpenPeers is 0"},
        {"payload of a bare header", [](RUDPSettings& s) { s.defaultMaxPayloadBytes = 4; }, nullptr},
        {"payload shorter than a header", [](RUDPSettings& s) { s.defaultMaxPayloadBytes = 3; },
         "defaultMaxPayloadBytes 3"},
        {"system socket buffers", [](RUDPSettings& s) { s.socketBufferBytes = 0; }, nullptr},
        {"negative socket buffers", [](RUDPSettings& s) { s.socketBufferBytes = -1; },
         "socketBufferBytes -1"},
    };
    for (const SettingsCase& c : settingsCases)
    {
        SCOPED_TRACE(c.name);
        RUDPSettings settings;
        c.set(settings);
        ExpectRefusal(settings.Validate(), c.refusal);
    }
}

// Lets one test body run over both transports. It holds a factory and not a processor, so each
// pass starts with a new one that has no channels or pending work.
struct Transport
{
    const char* name;
    std::function<std::unique_ptr<SocketProcessor>(const RUDPSettings&)> make;
};

// The TCP entry ignores the settings it is given, since they apply to reliable UDP only.
const Transport kTransports[] = {
    {"tcp", [](const RUDPSettings&) { return std::make_unique<IOCPSocketProcessor>(); }},
    {"reliable udp",
     [](const RUDPSettings& settings) { return std::make_unique<RUDPSocketProcessor>(settings); }},
};

TEST(SettingsValidateTest, RefusedSettingsFailTheChannelWhenItIsMade)
{
    // A real listener stands behind the client's port, so over TCP a connect could succeed. The
    // failure expected below therefore comes from the refused settings and not from an absent
    // peer.
    const test::RawSocket tcpListener = test::RawSocket::Listen();
    for (const Transport& transport : kTransports)
    {
        SCOPED_TRACE(transport.name);
        // Created anew in each pass, so the counts of exactly one below hold per transport and do
        // not add up over both.
        nolva::test::LogCapture log;
        const std::unique_ptr<SocketProcessor> processor = transport.make(RUDPSettings{});
        SocketChannelConfig config;
        config.m_port = tcpListener.Port();
        config.m_bufferSize = 0;
        auto clientLog = std::make_shared<test::SocketEventLog>();
        auto client = processor->CreateChannel(config, clientLog);
        ServerSocketChannelConfig serverConfig;
        serverConfig.m_host = "127.0.0.1";
        // The server's own fields are left valid; it is refused only through the settings meant
        // for its accepted channels.
        serverConfig.m_channelConfig = std::make_shared<SocketChannelConfig>(config);
        auto serverLog = std::make_shared<test::ServerEventLog>();
        auto server = processor->CreateServerChannel(serverConfig, serverLog);
        EXPECT_TRUE(clientLog->Events().empty())
            << "the refusal comes at the first Process, like a connect's";
        // One call is enough to report both refusals, the client's and the server's.
        processor->Process();
        // The client's handler sees the error first and is then detached, the same end as after a
        // failed connect.
        EXPECT_EQ(clientLog->Events(), Events({"error 1001", "detach"}));
        EXPECT_FALSE(client->IsConnected());
        // A server reports the refusal with its own code, 1003, and gets no detach event.
        EXPECT_EQ(serverLog->Events(), Events({"error 1003"}));
        EXPECT_FALSE(server->IsConnected());
        // The two messages cannot be mistaken for each other: the server's has "accepted channels:
        // " before the setting's name, so this text matches the client's line alone. It also fixes
        // the upper limit and the code as the log shows them.
        EXPECT_EQ(log.Count("channel settings refused: m_bufferSize 0 is outside 1.." +
                            std::to_string(SocketChannelConfig::kMaxBufferBytes) +
                            " bytes; failing with 1001 (ConnectFailed)"),
                  1u);
        EXPECT_EQ(log.Count("channel settings refused: accepted channels: m_bufferSize 0"), 1u);
    }

    // A reliable-UDP processor whose own settings are refused makes no channel at all.
    nolva::test::LogCapture log;
    RUDPSettings settings;
    settings.maxHalfOpenPeers = 0;
    RUDPSocketProcessor processor(settings);
    // Apart from the port these are default settings, which are valid, so the refusal can only
    // stem from the processor's maxHalfOpenPeers of 0.
    SocketChannelConfig config;
    config.m_port = 9;
    auto clientLog = std::make_shared<test::SocketEventLog>();
    auto client = processor.CreateChannel(config, clientLog);
    // The outcome for the client is the same as with refused channel settings, so a handler need
    // not tell the two apart.
    processor.Process();
    EXPECT_EQ(clientLog->Events(), Events({"error 1001", "detach"}));
    EXPECT_TRUE(log.Contains("channel settings refused: maxHalfOpenPeers is 0"));
}

// A code found in the table is written as its number with the name in brackets, any other as the
// bare number.
TEST(SettingsValidateTest, TheTransportCodesHaveOneTable)
{
    struct Case
    {
        std::int32_t code;
        const char* described;
    };
    // The bare numbers lie next to the known codes and in the gaps between them: 999 and 1011
    // outside, 1002 and 1009 inside. A lookup by range or by array position would give them a
    // wrong name. 10049 has a constant in the code but no name in the table, so it too stays a
    // bare number.
    const Case cases[] = {
        {kErrorHostNotResolved, "1000 (HostNotResolved)"},
        {kErrorConnectFailed, "1001 (ConnectFailed)"},
        {kErrorAcceptFailed, "1003 (AcceptFailed)"},
        {kErrorChannelClosed, "1004 (ChannelClosed)"},
        {kErrorConnectTimeout, "1005 (ConnectTimeout)"},
        {kErrorReceiveFailed, "1006 (ReceiveFailed)"},
        {kErrorSendFailed, "1007 (SendFailed)"},
        {kErrorNoReadSpace, "1008 (NoReadSpace)"},
        {kErrorReconnectGaveUp, "1010 (ReconnectGaveUp)"},
        {999, "999"},
        {1002, "1002"},
        {1009, "1009"},
        {1011, "1011"},
        {kErrorAddressNotAvailable, "10049"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DescribeTransportError(c.code), c.described);
    }
    // The same table also gives a readable sentence for a code, apart from the short name used in
    // the log.
    EXPECT_EQ(kTransportErrors.GetMessage(kErrorReceiveFailed), "A receive failed");
}

} // namespace
} // namespace nolva::net::channel
