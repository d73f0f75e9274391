/*
 * Turns a raw socket address into host text, port and an in-place copy, and compares such
 * endpoints. The length doubles as the family marker and, when 0, as the empty state.
 */
#include "net/socket/Address.h"

#include <arpa/inet.h>
#include <cstring>

namespace nolva::net::socket
{

static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28, "the sizes the channels rely on");

void Address::Set(const sockaddr* address)
{
    // Clearing first means that null leaves an empty address and an IPv4 copy has no leftover IPv6
    // bytes behind it.
    Clear();
    if (address == nullptr)
    {
        return;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET6)
    {
        std::memcpy(&m_storage, address, sizeof(sockaddr_in6));
        m_length = sizeof(sockaddr_in6);
        ::inet_ntop(AF_INET6, &m_storage.sin6_addr, text, sizeof text);
        // The port is stored in network byte order: bytes 0x1F 0x90 become 8080.
        m_port = ntohs(m_storage.sin6_port);
    }
    else
    {
        std::memcpy(&m_storage, address, sizeof(sockaddr_in));
        m_length = sizeof(sockaddr_in);
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&m_storage);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        m_port = ntohs(v4->sin_port);
    }
    m_host = text;
}

void Address::Clear()
{
    m_host.clear();
    m_port = 0;
    m_storage = sockaddr_in6{};
    m_length = 0;
}

bool Address::operator<(const Address& other) const
{
    if (m_length != other.m_length)
    {
        return static_cast<std::uint32_t>(m_length) < static_cast<std::uint32_t>(other.m_length);
    }
    const int byHost = m_host.compare(other.m_host);
    if (byHost != 0)
    {
        return byHost < 0;
    }
    return m_port < other.m_port;
}

bool Address::operator==(const Address& other) const
{
    // Compares the same three fields as the ordering, so equality and map keys agree.
    return m_length == other.m_length && m_port == other.m_port && m_host == other.m_host;
}

} // namespace nolva::net::socket
