// Host-name resolution for the socket operations, and the one process-wide resolver that every socket
// processor shares. Resolution blocks the calling thread; a failure is a result (the Windows Sockets error
// number), never an exception.
#pragma once

#include "net/socket/AddressInfoList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::net::socket
{

class AddressResolver
{
public:
    virtual ~AddressResolver() = default;

    // getaddrinfo for the host with only the socket type set (1 stream, 2 datagram): 0 and the list, or the
    // error number and an empty list.
    std::int32_t Resolve(const std::string& host, int socketType, AddressInfoList& list) const;
    // The wildcard addresses of every family for listening (the port is written in by the caller).
    std::int32_t ResolvePassive(int socketType, AddressInfoList& list) const;
};

// The process-wide resolver, made on first use and kept until exit.
const std::shared_ptr<AddressResolver>& SharedAddressResolver();

} // namespace nolva::net::socket
