// Connection settings of one socket channel, with their defaults; copied by value.
#pragma once

#include "net/buffer/ListBuffer.h"
#include "net/frame/Frame.h"

#include <cstdint>
#include <string>

namespace nolva::net::channel
{

class SocketChannelConfig
{
public:
    // Milliseconds; the one definition of the connect time-out's default (reliable UDP's layer uses it too).
    static constexpr std::int32_t kDefaultConnectTimeout = 5000;

    // The largest read buffer a TCP channel may ask for (the read buffer's own limit, just under 2 GiB).
    static constexpr auto kMaxBufferBytes =
        static_cast<std::int64_t>(buffer::ListBuffer::kMaxBlocks * buffer::Block::kSize);

    virtual ~SocketChannelConfig() = default;

    // Why a channel cannot be made with these settings, or empty when it can. A processor refuses such a
    // channel when it is made: a WARN with the reason, then OnError 1001 at its first Process. A port
    // outside 0..65535 is not judged here; the connect refuses it with its own code (10049).
    std::string Validate() const
    {
        if (m_bufferSize <= 0 || m_bufferSize > kMaxBufferBytes)
        {
            return "m_bufferSize " + std::to_string(m_bufferSize) + " is outside 1.." +
                   std::to_string(kMaxBufferBytes) + " bytes";
        }
        if (m_maxBodyBytes == 0)
        {
            return "m_maxBodyBytes is 0: no frame could be received";
        }
        return {};
    }

    // Host name or address text to connect to.
    std::string m_host = "127.0.0.1";
    // Port to connect to.
    std::int32_t m_port = 9123;
    // Milliseconds a connect attempt may take (the reliable-UDP connect; the TCP channels do not use it).
    std::int32_t m_connectTimeout = kDefaultConnectTimeout;
    // Bytes a TCP channel makes writable in its read buffer before every receive.
    std::int64_t m_bufferSize = 65536;
    // The largest body a received frame may announce, in bytes; a larger one closes the channel with a
    // receive error (1006) instead of buffering towards it. Over reliable UDP it also bounds a reassembled
    // payload (this plus the 4-byte length).
    std::uint32_t m_maxBodyBytes = frame::kDefaultMaxBodyBytes;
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
