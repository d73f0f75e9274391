/*
 * Hands the unowned socket to the success callback in one step, which ends the operation even
 * without a callback.
 */
#include "net/channel/CloseOperation.h"

namespace nolva::net::channel
{

CloseOperation::CloseOperation(socket::Socket* socket, Success success, Failure failure)
    : m_socket(socket), m_success(std::move(success)), m_failure(std::move(failure))
{
}

bool CloseOperation::TryStep()
{
    if (m_success)
    {
        m_success(m_socket);
    }
    return true;
}

} // namespace nolva::net::channel
