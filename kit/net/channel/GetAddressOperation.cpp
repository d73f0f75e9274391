/*
 * Resolves the host within a single step and reports at once. The list is lent to the success
 * callback by reference and released right after it returns, so the callback must take what it
 * needs during the call.
 */
#include "net/channel/GetAddressOperation.h"

#include "net/channel/SocketErrors.h"

#include <sys/socket.h>

namespace nolva::net::channel
{

GetAddressOperation::GetAddressOperation(std::shared_ptr<socket::AddressResolver> resolver, std::string host,
                                         Success success, Failure failure)
    : m_resolver(std::move(resolver)), m_host(std::move(host)), m_success(std::move(success)),
      m_failure(std::move(failure))
{
}

bool GetAddressOperation::TryStep()
{
    socket::AddressInfoList list;
    if (m_resolver == nullptr || m_resolver->Resolve(m_host, SOCK_STREAM, list) != 0)
    {
        if (m_failure)
        {
            m_failure(kErrorHostNotResolved);
        }
        return true;
    }
    if (m_success)
    {
        m_success(list);
    }
    list.Release();
    return true;
}

} // namespace nolva::net::channel
