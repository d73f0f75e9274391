// Address resolution without the network: numeric hosts, localhost and refused requests.
#include "nolva/platform/sockets/Resolver.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::platform::sockets
{
namespace
{

// Checks ResolveAddress, which returns 0 or an error code and fills in an addrinfo chain, and
// AddressList, which wraps such a chain. The tests that call ResolveAddress directly look at the
// output pointer itself, and the successful one gives its chain back through FreeAddressList. The
// rest resolve into an AddressList and inspect it through Head and Empty.
TEST(PlatformResolverTest, NumericIpv4)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Both this check and the null check are fatal because the lines after them dereference the
    // list.
    ASSERT_EQ(ResolveAddress("127.0.0.1", nullptr, &hints, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ai_family, AF_INET);
    EXPECT_EQ(list->ai_socktype, SOCK_STREAM);
    EXPECT_EQ(list->ai_addrlen, sizeof(sockaddr_in));
    FreeAddressList(list);
}

TEST(PlatformResolverTest, NumericIpv6UsesTheSystemFamily)
{
    if (!test::HasIpv6Loopback())
    {
        GTEST_SKIP() << "no IPv6 loopback (::1) on this machine";
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    AddressList list;
    ASSERT_EQ(list.Resolve("::1", nullptr, &hints), 0);
    ASSERT_FALSE(list.Empty());
    // The number behind AF_INET6 differs between platforms (10 on Linux, 23 on Windows); the entry
    // must carry the host's own value.
    EXPECT_EQ(list.Head()->ai_family, AF_INET6);
    EXPECT_EQ(list.Head()->ai_addrlen, sizeof(sockaddr_in6));
}

TEST(PlatformResolverTest, LocalhostResolvesToLoopback)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    AddressList list;
    ASSERT_EQ(list.Resolve("localhost", nullptr, &hints), 0);
    // Depending on the machine, localhost gives an IPv4 entry, an IPv6 entry or both, so one
    // loopback address anywhere in the chain is enough.
    bool loopback = false;
    for (addrinfo* entry = list.Head(); entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET)
        {
            // The stored address is in network byte order and INADDR_LOOPBACK in host order: bytes
            // 127, 0, 0, 1 become 0x7F000001 after ntohl.
            loopback |=
                ntohl(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr) == INADDR_LOOPBACK;
        }
        else if (entry->ai_family == AF_INET6)
        {
            loopback |= IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr);
        }
    }
    EXPECT_TRUE(loopback);
}

TEST(PlatformResolverTest, NullHintsMeanAllZero)
{
    AddressList list;
    EXPECT_EQ(list.Resolve("127.0.0.1", nullptr, nullptr), 0);
    EXPECT_FALSE(list.Empty());
}

TEST(PlatformResolverTest, NameThatDoesNotResolveIsHostNotFound)
{
    // AI_NUMERICHOST keeps the look-up off the network: a name is then simply not found.
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    // Starts as a non-null dummy, so the null check below proves that a failed call clears the
    // output. It must never be dereferenced or freed.
    addrinfo* list = reinterpret_cast<addrinfo*>(0x1);
    EXPECT_EQ(ResolveAddress("no-such-host.invalid", nullptr, &hints, &list), error::kHostNotFound);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(LastError(), error::kHostNotFound);
}

TEST(PlatformResolverTest, NeitherNodeNorServiceIsRefused)
{
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    AddressList list;
    // AI_PASSIVE alone doesn't ask for the wildcard address. With node and service both null there
    // is nothing to resolve; the next test succeeds by adding the service "0".
    EXPECT_EQ(list.Resolve(nullptr, nullptr, &hints), error::kHostNotFound);
    EXPECT_TRUE(list.Empty());
}

TEST(PlatformResolverTest, PassiveWithServiceGivesWildcard)
{
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    AddressList list;
    ASSERT_EQ(list.Resolve(nullptr, "0", &hints), 0);
    ASSERT_FALSE(list.Empty());
    // The cast relies on the AF_INET hint; without it the first entry could be an IPv6 address.
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(list.Head()->ai_addr)->sin_addr.s_addr, htonl(INADDR_ANY));
}

TEST(PlatformResolverTest, MissingResultPointerIsInvalidParameter)
{
    // The host is valid, so the refusal comes from the null output pointer alone.
    EXPECT_EQ(ResolveAddress("127.0.0.1", nullptr, nullptr, nullptr), error::kInvalidParameter);
}

TEST(PlatformResolverTest, AddressListMovesOwnership)
{
    AddressList first;
    ASSERT_EQ(first.Resolve("127.0.0.1", nullptr, nullptr), 0);
    addrinfo* head = first.Head();
    AddressList second(std::move(first));
    // Reading the moved-from object is intended: it must be empty, or two lists would hold the
    // same chain. The equal head pointer shows that the chain was handed over and not copied.
    EXPECT_TRUE(first.Empty());
    EXPECT_EQ(second.Head(), head);
    second.Reset();
    EXPECT_TRUE(second.Empty());
}

} // namespace
} // namespace nolva::platform::sockets
