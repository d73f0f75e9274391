// A resolved endpoint as the channels keep it: the numeric host text, the port and a copy of the socket
// address (IPv4 or IPv6). A value type, ordered so that it can key a map (IPv4 before IPv6, then host text,
// then port).
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace nolva::net::socket
{

class Address
{
public:
    Address() = default;

    // Takes host, port and a copy from the socket address; the family alone decides the size (IPv6: 28
    // bytes, anything else is read as IPv4: 16 bytes). Null empties the address.
    void Set(const sockaddr* address);
    void Clear();

    const std::string& GetHost() const { return m_host; }
    std::uint16_t GetPort() const { return m_port; }
    // The copy, or null when there is none.
    const sockaddr* GetSockAddr() const
    {
        return m_length != 0 ? reinterpret_cast<const sockaddr*>(&m_storage) : nullptr;
    }
    // 16 (IPv4), 28 (IPv6) or 0 (none).
    std::int32_t GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }

    // Length first (unsigned), then host text bytewise, then port.
    bool operator<(const Address& other) const;
    bool operator==(const Address& other) const;

private:
    std::string m_host;
    std::uint16_t m_port = 0;
    // Held in place rather than on the heap: a copy never allocates for the address itself.
    sockaddr_in6 m_storage{};
    std::int32_t m_length = 0;
};

} // namespace nolva::net::socket
