// Small helpers for the system socket addresses of resolved entries.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace nolva::net::channel
{

// A configured port (held in an int32) that fits the 16 bits of a socket address.
inline bool IsPortInRange(std::int32_t port) { return port >= 0 && port <= 65535; }

// Writes the port (host byte order in, network order stored) into an IPv4 or IPv6 address.
inline void WritePort(sockaddr* address, std::uint16_t port)
{
    if (address->sa_family == AF_INET6)
    {
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
    }
    else
    {
        reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
    }
}

// The size of the address of the family: IPv6 28 bytes, otherwise IPv4 16 bytes.
inline socklen_t AddressLengthOf(const sockaddr* address)
{
    return address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

} // namespace nolva::net::channel
