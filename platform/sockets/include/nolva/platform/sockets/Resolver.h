// Host-name resolution (getaddrinfo) with Windows Sockets error numbers, and an owner for its result list.
//
// Contract:
// - ResolveAddress blocks the calling thread for as long as resolution takes; it may be called from any
//   thread. It returns 0 and stores the head of a new list in *result, or returns the error number (also
//   set as LastError) and stores null: kHostNotFound (11001) for a name that does not exist or a request
//   with neither node nor service, kTryAgain (11002) for a temporary failure, kNoData (11004) when the name
//   has no address of the requested kind, and so on.
// - The list belongs to the caller, who releases it with FreeAddressList (or holds it in an AddressList).
//   Entries come in the order the system returns them; families are the system's (AF_INET, AF_INET6).
// - `hints` may be null, which means all zero (any family, any type, no flags).
#pragma once

#include <cstdint>
#include <netdb.h>

namespace nolva::platform::sockets
{

std::int32_t ResolveAddress(const char* node, const char* service, const addrinfo* hints, addrinfo** result);

// Releases a list from ResolveAddress; null is allowed and does nothing.
void FreeAddressList(addrinfo* list);

// Owns one result list; moving passes it on, destruction releases it.
class AddressList
{
public:
    AddressList() = default;
    explicit AddressList(addrinfo* head) : m_head(head) {}
    AddressList(AddressList&& other) noexcept : m_head(other.m_head) { other.m_head = nullptr; }
    AddressList& operator=(AddressList&& other) noexcept;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() { Reset(); }

    // Resolves into this list (releasing the previous one); the result as ResolveAddress gives it.
    std::int32_t Resolve(const char* node, const char* service, const addrinfo* hints);

    addrinfo* Head() const { return m_head; }
    bool Empty() const { return m_head == nullptr; }
    void Reset();

private:
    addrinfo* m_head = nullptr;
};

} // namespace nolva::platform::sockets
