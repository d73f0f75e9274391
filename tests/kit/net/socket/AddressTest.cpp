// Address: what Set takes from a socket address, copies, and the map ordering.
#include "net/socket/Address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <map>

namespace nolva::net::socket
{
namespace
{

Address V4(const char* text, std::uint16_t port)
{
    // Zeroed first, so fields and padding that are not set below hold no stray stack bytes.
    sockaddr_in raw{};
    raw.sin_family = AF_INET;
    raw.sin_port = htons(port);
    ::inet_pton(AF_INET, text, &raw.sin_addr);
    Address address;
    // raw is gone once the function returns, so tests that later read the socket address rely on
    // Set having made its own copy.
    address.Set(reinterpret_cast<const sockaddr*>(&raw));
    return address;
}

Address V6(const char* text, std::uint16_t port)
{
    sockaddr_in6 raw{};
    raw.sin6_family = AF_INET6;
    raw.sin6_port = htons(port);
    ::inet_pton(AF_INET6, text, &raw.sin6_addr);
    Address address;
    address.Set(reinterpret_cast<const sockaddr*>(&raw));
    return address;
}

TEST(AddressTest, SetTakesHostPortAndACopySizedByFamily)
{
    // A default address has no socket address at all: GetSockAddr is null and the length 0, so
    // check before dereferencing.
    const Address empty;
    EXPECT_EQ(empty.GetHost(), "");
    EXPECT_EQ(empty.GetPort(), 0);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetSockAddr(), nullptr);

    const Address v4 = V4("192.168.1.20", 9123);
    EXPECT_EQ(v4.GetHost(), "192.168.1.20");
    EXPECT_EQ(v4.GetPort(), 9123);
    // 16 is the size of sockaddr_in; the IPv6 check below expects 28, the size of sockaddr_in6.
    EXPECT_EQ(v4.GetLength(), 16);
    ASSERT_NE(v4.GetSockAddr(), nullptr);
    EXPECT_EQ(v4.GetSockAddr()->sa_family, AF_INET);

    const Address v6 = V6("fe80::1", 443);
    EXPECT_EQ(v6.GetHost(), "fe80::1");
    EXPECT_EQ(v6.GetPort(), 443);
    EXPECT_EQ(v6.GetLength(), 28);
    EXPECT_EQ(v6.GetSockAddr()->sa_family, AF_INET6);

    Address copy = v6;
    EXPECT_EQ(copy, v6);
    // The port inside the raw structure stays in network byte order, while GetPort gives host
    // order.
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(copy.GetSockAddr())->sin6_port, htons(443));
    // Set with null clears the address. Doing it on the copy shows that the two share no storage,
    // as v6 keeps its host.
    copy.Set(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(v6.GetHost(), "fe80::1");
}

TEST(AddressTest, OrdersByLengthThenHostTextThenPort)
{
    struct Case
    {
        const char* name;
        Address lower;
        Address higher;
    };
    const Case cases[] = {
        {"IPv4 before any IPv6", V4("255.255.255.255", 65535), V6("::1", 1)},
        {"empty before IPv4", Address(), V4("0.0.0.0", 0)},
        {"host text bytewise", V4("10.0.0.2", 9), V4("10.0.0.3", 1)},
        {"shorter text first on a common prefix", V4("10.0.0.1", 9), V4("10.0.0.10", 1)},
        {"text, not numeric value", V4("10.0.0.1", 1), V4("9.0.0.1", 1)},
        {"equal host differs by port", V4("127.0.0.1", 80), V4("127.0.0.1", 8080)},
        {"IPv6 by text", V6("::1", 5), V6("::2", 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.lower < c.higher);
        EXPECT_FALSE(c.higher < c.lower);
    }
    // An address must not be less than itself; std::map needs this strict ordering to recognise
    // equal keys.
    EXPECT_FALSE(V4("127.0.0.1", 80) < V4("127.0.0.1", 80));

    std::map<Address, int> byAddress;
    byAddress[V4("127.0.0.1", 1)] = 1;
    byAddress[V4("127.0.0.1", 2)] = 2;
    // This equals the first key, so it replaces the value and adds no entry: two entries remain
    // and the first holds 3.
    byAddress[V4("127.0.0.1", 1)] = 3;
    EXPECT_EQ(byAddress.size(), 2u);
    EXPECT_EQ(byAddress[V4("127.0.0.1", 1)], 3);
}

} // namespace
} // namespace nolva::net::socket
