/*
 * Moves ownership of a resolver list between objects and frees it exactly once.
 */
#include "net/socket/AddressInfoList.h"

#include "nolva/platform/sockets/Resolver.h"

namespace nolva::net::socket
{

AddressInfoList& AddressInfoList::operator=(AddressInfoList&& other) noexcept
{
    // Without this check, a self-move would free the list and lose it.
    if (this != &other)
    {
        Release();
        m_head = other.m_head;
        other.m_head = nullptr;
    }
    return *this;
}

void AddressInfoList::Release()
{
    if (m_head != nullptr)
    {
        platform::sockets::FreeAddressList(m_head);
        m_head = nullptr;
    }
}

} // namespace nolva::net::socket
