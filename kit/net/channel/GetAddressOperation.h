// Resolves a host for stream sockets at the next Process and hands the list to its success callback, or 1000
// to its failure callback when the host does not resolve.
#pragma once

#include "net/channel/SocketOperation.h"
#include "net/socket/AddressInfoList.h"
#include "net/socket/AddressResolver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nolva::net::channel
{

class GetAddressOperation final : public SocketOperation
{
public:
    using Success = std::function<void(socket::AddressInfoList&)>;
    using Failure = std::function<void(std::int32_t)>;

    GetAddressOperation(std::shared_ptr<socket::AddressResolver> resolver, std::string host, Success success,
                        Failure failure);

    // Always true: one call resolves and reports.
    bool TryStep() override;

private:
    std::shared_ptr<socket::AddressResolver> m_resolver;
    std::string m_host;
    Success m_success;
    Failure m_failure;
};

} // namespace nolva::net::channel
