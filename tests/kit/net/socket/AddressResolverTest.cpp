// AddressResolver: numeric hosts, a name that does not exist, and the wildcard addresses for listening.
#include "net/socket/AddressResolver.h"

#include "net/socket/Address.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace nolva::net::socket
{
namespace
{

TEST(AddressResolverTest, ResolvesNumericHostsForTheSocketType)
{
    AddressInfoList list;
    ASSERT_EQ(SharedAddressResolver()->Resolve("127.0.0.1", SOCK_STREAM, list), 0);
    ASSERT_FALSE(list.IsEmpty());
    // Each entry is checked, since one host can give several. The entries belong to the list, so
    // the walk must end before Release.
    for (addrinfo* entry = list.GetHead(); entry != nullptr; entry = entry->ai_next)
    {
        EXPECT_EQ(entry->ai_socktype, SOCK_STREAM);
        Address address;
        address.Set(entry->ai_addr);
        EXPECT_EQ(address.GetHost(), "127.0.0.1");
    }
    list.Release();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AddressResolverTest, UnknownHostIsAnErrorAndAnEmptyList)
{
    AddressInfoList list;
    // The top-level domain .invalid is reserved and has no entries, so the lookup fails without
    // depending on a real host.
    EXPECT_NE(SharedAddressResolver()->Resolve("no-such-host.invalid", SOCK_STREAM, list), 0);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AddressResolverTest, PassiveResolutionGivesWildcardAddresses)
{
    AddressInfoList list;
    ASSERT_EQ(SharedAddressResolver()->ResolvePassive(SOCK_DGRAM, list), 0);
    ASSERT_FALSE(list.IsEmpty());
    for (addrinfo* entry = list.GetHead(); entry != nullptr; entry = entry->ai_next)
    {
        Address address;
        address.Set(entry->ai_addr);
        // Which family comes back depends on the machine, so both wildcard forms pass. No service
        // was asked for, hence port 0 in the next check.
        EXPECT_TRUE(address.GetHost() == "0.0.0.0" || address.GetHost() == "::") << address.GetHost();
        EXPECT_EQ(address.GetPort(), 0);
    }
}

} // namespace
} // namespace nolva::net::socket
