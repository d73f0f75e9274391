// What one connection of the development server has received, kept for tests to read: its requests, in
// all and by class (the clock sync among them), and its frames by how they came, reliably or not.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>
#include <map>

namespace nolva::devserver
{

// Single-threaded, on the server's thread. Holds a count per request class that arrived: the classes are
// this process's registered ones (a message of any other does not decode), so a peer cannot grow it.
class ConnectionTally
{
public:
    // One arriving frame's message (null for a nil body), and whether its frame came reliably.
    void Count(const net::object::Object* message, bool reliable);

    // Requests (messages that carry a request id) received, whatever became of them.
    std::int64_t GetRequestCount() const { return m_requests; }
    // Those of exactly this class.
    std::int64_t GetRequestCount(const net::object::MetaClass* requestClass) const;
    template <class T>
    std::int64_t GetRequestCount() const
    {
        return GetRequestCount(net::object::MetaClassT<T>::GetInstance());
    }

    // Frames received: over TCP always reliable; over reliable UDP and a multi-port session's UDP half a
    // frame of a plain datagram is not.
    std::int64_t GetReliableFrameCount() const { return m_reliableFrames; }
    std::int64_t GetUnreliableFrameCount() const { return m_unreliableFrames; }

private:
    std::int64_t m_requests = 0;
    std::map<const net::object::MetaClass*, std::int64_t> m_requestsByClass;
    std::int64_t m_reliableFrames = 0;
    std::int64_t m_unreliableFrames = 0;
};

} // namespace nolva::devserver
