// getaddrinfo with the resolver's codes translated in Error.cpp.
#include "nolva/platform/sockets/Resolver.h"

#include "nolva/platform/sockets/Error.h"

#include <cerrno>

namespace nolva::platform::sockets
{

// Looks up addresses through getaddrinfo, returning the translated error and also setting it as
// the last error; AddressList owns the resulting list and frees it on reset or before taking
// another.
std::int32_t ResolveAddress(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (result == nullptr)
    {
        SetLastError(error::kInvalidParameter);
        return error::kInvalidParameter;
    }
    *result = nullptr;
    addrinfo zero{};
    // A resolver failure of the system kind leaves its cause in errno, so an old value must not be
    // mistaken for it.
    errno = 0;
    const int rc = ::getaddrinfo(node, service, hints != nullptr ? hints : &zero, result);
    if (rc != 0)
    {
        *result = nullptr;
        const std::int32_t error = ErrorFromResolver(rc);
        SetLastError(error);
        return error;
    }
    return error::kSuccess;
}

void FreeAddressList(addrinfo* list)
{
    if (list != nullptr)
    {
        ::freeaddrinfo(list);
    }
}

AddressList& AddressList::operator=(AddressList&& other) noexcept
{
    // Without this test, self-assignment would free the list it should keep.
    if (this != &other)
    {
        Reset();
        m_head = other.m_head;
        other.m_head = nullptr;
    }
    return *this;
}

std::int32_t AddressList::Resolve(const char* node, const char* service, const addrinfo* hints)
{
    // The old list goes first, so a failed lookup leaves the object empty.
    Reset();
    return ResolveAddress(node, service, hints, &m_head);
}

void AddressList::Reset()
{
    FreeAddressList(m_head);
    m_head = nullptr;
}

} // namespace nolva::platform::sockets
