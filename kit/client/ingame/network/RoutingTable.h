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

// Game thread only. Holds the listeners strongly until they are unregistered. A listener being called by
// Forward stays alive until that call returns, even when it unregisters (or replaces) its room, or the
// table itself goes, meanwhile; the table touches nothing of itself after a call that destroyed it.
template <class Listener>
class RoutingTable
{
public:
    RoutingTable() = default;
    RoutingTable(const RoutingTable&) = delete;
    RoutingTable& operator=(const RoutingTable&) = delete;
    ~RoutingTable()
    {
        for (auto& [roomId, listener] : m_listeners)
        {
            Retire(std::move(listener));
        }
        for (Call* call = m_calls; call != nullptr; call = call->m_outer)
        {
            call->m_table = nullptr;
        }
    }

    // Replaces a listener stored under the id. A null listener is stored as none (Unregister).
    void Register(std::int64_t roomId, std::shared_ptr<Listener> listener)
    {
        if (listener == nullptr)
        {
            Unregister(roomId);
            return;
        }
        m_last = nullptr;
        std::shared_ptr<Listener>& stored = m_listeners[roomId];
        Retire(std::exchange(stored, std::move(listener)));
    }
    void Unregister(std::int64_t roomId)
    {
        const auto it = m_listeners.find(roomId);
        if (it == m_listeners.end())
        {
            return;
        }
        m_last = nullptr;
        std::shared_ptr<Listener> listener = std::move(it->second);
        m_listeners.erase(it);
        Retire(std::move(listener));
    }

    // A copy, so that a listener that unregisters its room while it is called stays alive until it returns.
    std::shared_ptr<Listener> Find(std::int64_t roomId) const
    {
        const auto it = m_listeners.find(roomId);
        return it != m_listeners.end() ? it->second : nullptr;
    }
    bool Contains(std::int64_t roomId) const { return m_listeners.count(roomId) != 0; }
    std::size_t Size() const { return m_listeners.size(); }

    // Calls `call` with the room's listener, or logs "<unknownText><roomId>)" at DEBUG. True when forwarded.
    template <class Callable>
    bool Forward(std::int64_t roomId, const char* unknownText, Callable&& callable) const
    {
        Listener* const listener = Lookup(roomId);
        if (listener == nullptr)
        {
            LogUnknown(unknownText, roomId);
            return false;
        }
        const Call call(*this, listener);
        std::forward<Callable>(callable)(*listener);
        return true;
    }

private:
    // One forward under way, on the stack of its caller, innermost first. It takes over the strong
    // reference that the table lets go of while its listener runs, instead of every forward holding a copy
    // (two reference-count changes, atomic where the program has threads).
    struct Call
    {
        Call(const RoutingTable& table, Listener* listener)
            : m_table(&table), m_listener(listener), m_outer(table.m_calls)
        {
            table.m_calls = this;
        }
        ~Call()
        {
            if (m_table != nullptr)
            {
                m_table->m_calls = m_outer;
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        const RoutingTable* m_table;
        Listener* const m_listener;
        Call* const m_outer;
        std::shared_ptr<Listener> m_kept;
    };

    // A reference leaving the table: kept by the innermost forward still calling that listener, if any.
    void Retire(std::shared_ptr<Listener> listener)
    {
        for (Call* call = m_calls; call != nullptr && listener != nullptr; call = call->m_outer)
        {
            if (call->m_listener == listener.get() && call->m_kept == nullptr)
            {
                call->m_kept = std::move(listener);
            }
        }
    }

    // The last room found is looked at first: notifications tend to come in runs for one room.
    Listener* Lookup(std::int64_t roomId) const
    {
        if (m_last != nullptr && m_lastRoomId == roomId)
        {
            return m_last;
        }
        const auto it = m_listeners.find(roomId);
        if (it == m_listeners.end())
        {
            return nullptr;
        }
        m_lastRoomId = roomId;
        m_last = it->second.get();
        return m_last;
    }

    // Out of line: the line's stream would otherwise weigh on every forward.
    [[gnu::cold, gnu::noinline]] static void LogUnknown(const char* unknownText, std::int64_t roomId)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), unknownText << roomId << ")");
    }

    std::map<std::int64_t, std::shared_ptr<Listener>> m_listeners;
    // The listener of m_lastRoomId while it is registered; null after any change of the table.
    mutable Listener* m_last = nullptr;
    mutable std::int64_t m_lastRoomId = 0;
    mutable Call* m_calls = nullptr;
};

} // namespace nolva::client::ingame::network
