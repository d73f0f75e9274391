// Owner of one getaddrinfo result list, walked entry by entry in the order the system returned them.
#pragma once

#include <netdb.h>

namespace nolva::net::socket
{

class AddressInfoList
{
public:
    AddressInfoList() = default;
    explicit AddressInfoList(addrinfo* head) : m_head(head) {}
    AddressInfoList(AddressInfoList&& other) noexcept : m_head(other.m_head) { other.m_head = nullptr; }
    AddressInfoList& operator=(AddressInfoList&& other) noexcept;
    AddressInfoList(const AddressInfoList&) = delete;
    AddressInfoList& operator=(const AddressInfoList&) = delete;
    ~AddressInfoList() { Release(); }

    addrinfo* GetHead() const { return m_head; }
    bool IsEmpty() const { return m_head == nullptr; }
    // Frees the list (when there is one); the head becomes null.
    void Release();

private:
    addrinfo* m_head = nullptr;
};

} // namespace nolva::net::socket
