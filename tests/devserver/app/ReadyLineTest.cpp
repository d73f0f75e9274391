// The ready line of nolva-devserver as a launcher parses it: one field per listener that runs, in a fixed
// order, each naming the address the server really got (ports chosen by the system), the session
// endpoint's URL last, and an IPv6 host in brackets.
#include "devserver/app/ReadyLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

std::vector<std::string> Fields(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
    {
        fields.push_back(field);
    }
    return fields;
}

std::string At(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

TEST(ReadyLineTest, NamesTheRealAddressOfEveryListenerThatRuns)
{
    const struct Case
    {
        const char* name;
        std::function<void(DevServerConfig&)> set;
        std::function<std::vector<std::string>(const DevServer&)> expected;
    } cases[] = {
        {"every listener and the endpoint", [](DevServerConfig& c) { c.m_httpAuth.m_enabled = true; },
         [](const DevServer& s)
         {
             return std::vector<std::string>{"ready",
                                             "master=" + At(s.GetMasterPort()),
                                             "tcp=" + At(s.GetRoomTcpPort()),
                                             "rudp=" + At(s.GetRoomReliableUdpPort()),
                                             "multiport=" + At(s.GetMultiPortTcpPort()),
                                             "auth=http://127.0.0.1:" + std::to_string(s.GetHttpPort()) +
                                                 "/session"};
         }},
        {"no endpoint, no reliable UDP", [](DevServerConfig& c) { c.m_roomReliableUdp.m_enabled = false; },
         [](const DevServer& s)
         {
             return std::vector<std::string>{"ready", "master=" + At(s.GetMasterPort()),
                                             "tcp=" + At(s.GetRoomTcpPort()),
                                             "multiport=" + At(s.GetMultiPortTcpPort())};
         }},
        {"a room server alone",
         [](DevServerConfig& c)
         {
             c.m_master.m_enabled = false;
             c.m_roomTcp.m_enabled = false;
             c.m_multiPortEnabled = false;
         },
         [](const DevServer& s) {
             return std::vector<std::string>{"ready", "rudp=" + At(s.GetRoomReliableUdpPort())};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DevServerConfig config;
        c.set(config);
        const std::shared_ptr<DevServer> server = DevServer::Create(config);
        ASSERT_TRUE(server->Start());
        const std::string line = ReadyLine(*server);
        EXPECT_EQ(line.rfind(kReadyLinePrefix, 0), 0U) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find(":0 "), std::string::npos) << "a port the system chose, not 0: " << line;
        EXPECT_EQ(Fields(line), c.expected(*server));
        server->Stop();
    }
}

TEST(ReadyLineTest, AnIpv6HostIsWrittenInBrackets)
{
    DevServerConfig config;
    config.m_host = "::1";
    config.m_roomTcp.m_enabled = false;
    config.m_roomReliableUdp.m_enabled = false;
    config.m_multiPortEnabled = false;
    // Not started: the ports are 0, the form is what counts.
    EXPECT_EQ(ReadyLine(*DevServer::Create(config)), "ready master=[::1]:0");
}

} // namespace
} // namespace nolva::devserver::test
