// The table that each routing listener keeps: one listener per room id, and the one forwarding step they
// share (find the room's listener, call it, or log the given DEBUG text with the id and drop the call).
#pragma once

#include "client/ingame/network/NetworkLog.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace nolva::client::ingame::network
{

// Game thread only. Holds the listeners strongly until they are unregistered.
template <class Listener>
class RoutingTable
{
public:
    // Replaces a listener stored under the id. A null listener is stored as none (Unregister).
    void Register(std::int64_t roomId, std::shared_ptr<Listener> listener)
    {
        if (listener == nullptr)
        {
            m_listeners.erase(roomId);
            return;
        }
        m_listeners[roomId] = std::move(listener);
    }
    void Unregister(std::int64_t roomId) { m_listeners.erase(roomId); }

    // A copy, so that a listener that unregisters its room while it is called stays alive until it returns.
    std::shared_ptr<Listener> Find(std::int64_t roomId) const
    {
        const auto it = m_listeners.find(roomId);
        return it != m_listeners.end() ? it->second : nullptr;
    }
    bool Contains(std::int64_t roomId) const { return m_listeners.count(roomId) != 0; }
    std::size_t Size() const { return m_listeners.size(); }

    // Calls `call` with the room's listener, or logs "<unknownText><roomId>)" at DEBUG. True when forwarded.
    template <class Call>
    bool Forward(std::int64_t roomId, const char* unknownText, Call&& call) const
    {
        if (const std::shared_ptr<Listener> listener = Find(roomId))
        {
            std::forward<Call>(call)(*listener);
            return true;
        }
        NOLVA_LOG_DEBUG(NetworkLogger(), unknownText << roomId << ")");
        return false;
    }

private:
    std::map<std::int64_t, std::shared_ptr<Listener>> m_listeners;
};

} // namespace nolva::client::ingame::network
