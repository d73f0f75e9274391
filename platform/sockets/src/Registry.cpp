// The process-wide descriptor bookkeeping; the ports' hooks run outside its lock.
#include "Registry.h"

#include "PortCore.h"

namespace nolva::platform::sockets
{

Registry& Registry::Instance()
{
    // Never destroyed, so sockets closed by static destructors still find it.
    static Registry* instance = new Registry();
    return *instance;
}

bool Registry::Associate(int fd, PortCore* port)
{
    std::lock_guard lock(m_mutex);
    return m_ports.emplace(fd, port).second;
}

void Registry::Dissociate(int fd, PortCore* port)
{
    std::lock_guard lock(m_mutex);
    auto it = m_ports.find(fd);
    if (it != m_ports.end() && it->second == port)
    {
        m_ports.erase(it);
    }
}

PortCore* Registry::PortOf(int fd)
{
    std::lock_guard lock(m_mutex);
    auto it = m_ports.find(fd);
    return it != m_ports.end() ? it->second : nullptr;
}

bool Registry::AddAcceptTarget(int fd, PortCore* port)
{
    std::lock_guard lock(m_mutex);
    return m_acceptTargets.emplace(fd, port).second;
}

void Registry::RemoveAcceptTarget(int fd, PortCore* port)
{
    std::lock_guard lock(m_mutex);
    auto it = m_acceptTargets.find(fd);
    if (it != m_acceptTargets.end() && it->second == port)
    {
        m_acceptTargets.erase(it);
    }
}

void Registry::Closing(int fd)
{
    PortCore* port = nullptr;
    PortCore* acceptPort = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_ports.find(fd); it != m_ports.end())
        {
            port = it->second;
        }
        if (auto it = m_acceptTargets.find(fd); it != m_acceptTargets.end())
        {
            acceptPort = it->second;
        }
        if (m_resets.erase(fd) != 0)
        {
            m_resetCount.fetch_sub(1);
        }
    }
    // Both hooks dissociate through this registry, so they run without the lock.
    if (acceptPort != nullptr)
    {
        acceptPort->AcceptTargetClosing(fd);
    }
    if (port != nullptr)
    {
        port->SocketClosing(fd);
    }
}

void Registry::MarkReset(int fd)
{
    PortCore* port = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_resets.insert(fd).second)
        {
            m_resetCount.fetch_add(1);
        }
        if (auto it = m_ports.find(fd); it != m_ports.end())
        {
            port = it->second;
        }
    }
    // A receive pending on the port waits for readiness that the consumed error will not give: wake it.
    if (port != nullptr)
    {
        port->Touch(fd);
    }
}

bool Registry::TakeReset(int fd)
{
    if (m_resetCount.load(std::memory_order_relaxed) == 0)
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (m_resets.erase(fd) == 0)
    {
        return false;
    }
    m_resetCount.fetch_sub(1);
    return true;
}

} // namespace nolva::platform::sockets
