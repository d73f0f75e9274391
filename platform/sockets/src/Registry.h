// Process-wide bookkeeping that the free socket calls share with the completion ports: which port a
// descriptor is associated with, which descriptor a pending accept will complete into, and the datagram
// sockets that owe their next receive a "connection reset".
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace nolva::platform::sockets
{

class PortCore;

class Registry
{
public:
    static Registry& Instance();

    // Association of a descriptor with a port. Associate fails when the descriptor already has one.
    bool Associate(int fd, PortCore* port);
    void Dissociate(int fd, PortCore* port);
    PortCore* PortOf(int fd);

    // A pending accept that will complete into `fd`.
    bool AddAcceptTarget(int fd, PortCore* port);
    void RemoveAcceptTarget(int fd, PortCore* port);

    // Called before a descriptor is closed (or found reused): the ports abort what concerns it.
    void Closing(int fd);

    // Datagram reset owed to the next receive on `fd` (set when a send consumed the ICMP error).
    void MarkReset(int fd);
    bool TakeReset(int fd);

private:
    Registry() = default;

    std::mutex m_mutex;
    std::unordered_map<int, PortCore*> m_ports;
    std::unordered_map<int, PortCore*> m_acceptTargets;
    std::unordered_set<int> m_resets;
    std::atomic<int> m_resetCount{0}; // lets receives skip the lock when no reset is owed anywhere
};

} // namespace nolva::platform::sockets
