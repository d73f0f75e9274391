/*
 * Joins the started server's configuration, which says what is enabled, with the ports the server
 * reports, which are the real ones even where the configuration asked for 0.
 */
#include "devserver/app/ReadyLine.h"

namespace nolva::devserver
{

std::string ReadyLine(const DevServer& server)
{
    const DevServerConfig& config = server.GetConfig();
    // A colon in the host means an IPv6 address; without brackets its colons would run into the
    // one before the port.
    const std::string host =
        config.m_host.find(':') != std::string::npos ? "[" + config.m_host + "]" : config.m_host;
    const struct
    {
        bool enabled;
        const char* key;
        std::uint16_t port;
    } listeners[] = {
        {config.m_master.m_enabled, "master", server.GetMasterPort()},
        {config.m_roomTcp.m_enabled, "tcp", server.GetRoomTcpPort()},
        {config.m_roomReliableUdp.m_enabled, "rudp", server.GetRoomReliableUdpPort()},
        {config.m_multiPortEnabled, "multiport", server.GetMultiPortTcpPort()},
    };
    std::string line = "ready";
    for (const auto& listener : listeners)
    {
        if (listener.enabled)
        {
            line += std::string(" ") + listener.key + "=" + host + ":" + std::to_string(listener.port);
        }
    }
    // An empty URL drops the whole field.
    if (const std::string auth = server.GetHttpAuthUrl(); !auth.empty())
    {
        line += " auth=" + auth;
    }
    return line;
}

} // namespace nolva::devserver
