// Connection settings of one socket channel, with their defaults; copied by value.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::net::channel
{

class SocketChannelConfig
{
public:
    static constexpr std::int32_t kDefaultConnectTimeout = 5000;

    virtual ~SocketChannelConfig() = default;

    // Host name or address text to connect to.
    std::string m_host = "127.0.0.1";
    // Port to connect to.
    std::int32_t m_port = 9123;
    // Milliseconds a connect attempt may take (the reliable-UDP connect; the TCP channels do not use it).
    std::int32_t m_connectTimeout = kDefaultConnectTimeout;
    // Bytes a TCP channel makes writable in its read buffer before every receive.
    std::int64_t m_bufferSize = 65536;
    // Carried with the configuration; nothing reads them.
    std::int64_t m_reserved1 = -1;
    std::int64_t m_reserved2 = -1;
};

// The connect time-out a channel waits: no configuration or a non-positive value means the default.
inline std::int32_t ConnectTimeoutOrDefault(const SocketChannelConfig* config)
{
    return config != nullptr && config->m_connectTimeout > 0 ? config->m_connectTimeout
                                                             : SocketChannelConfig::kDefaultConnectTimeout;
}

} // namespace nolva::net::channel
