#include "net/socket/AddressResolver.h"

#include "nolva/platform/sockets/Resolver.h"

namespace nolva::net::socket
{

std::int32_t AddressResolver::Resolve(const std::string& host, int socketType, AddressInfoList& list) const
{
    addrinfo hints{};
    hints.ai_socktype = socketType;
    addrinfo* head = nullptr;
    const std::int32_t error = platform::sockets::ResolveAddress(host.c_str(), nullptr, &hints, &head);
    list = AddressInfoList(head);
    return error;
}

std::int32_t AddressResolver::ResolvePassive(int socketType, AddressInfoList& list) const
{
    // A request with neither node nor service is refused by getaddrinfo; service "0" yields the wildcard
    // addresses, into which the caller writes its port.
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_socktype = socketType;
    addrinfo* head = nullptr;
    const std::int32_t error = platform::sockets::ResolveAddress(nullptr, "0", &hints, &head);
    list = AddressInfoList(head);
    return error;
}

const std::shared_ptr<AddressResolver>& SharedAddressResolver()
{
    static const std::shared_ptr<AddressResolver> resolver = std::make_shared<AddressResolver>();
    return resolver;
}

} // namespace nolva::net::socket
