// An event list: handlers under increasing ids, called in id order with copies of the arguments. Invoke
// walks a snapshot taken after the last change, so a handler may add or remove handlers (or invoke the list
// again) while it runs; such changes take effect at the next Invoke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace nolva::client::core::util
{

template <class... Args>
class DelegateList
{
public:
    using Handler = std::function<void(Args...)>;
    using HandlerId = std::uint64_t;

    // The next free id counting up from 1 (0 is never used); the handler is taken over. Calling a stored
    // empty handler fails as calling an empty std::function does.
    HandlerId Add(Handler handler)
    {
        while (m_nextId == 0 || m_handlers.count(m_nextId) != 0)
        {
            ++m_nextId;
        }
        const HandlerId id = m_nextId++;
        m_handlers.emplace(id, std::move(handler));
        m_changed = true;
        return id;
    }

    // How many handlers were erased: 0 or 1.
    std::size_t Remove(HandlerId id)
    {
        const std::size_t erased = m_handlers.erase(id);
        m_changed = true;
        return erased;
    }

    void Invoke(Args... args)
    {
        if (m_changed || m_snapshot == nullptr)
        {
            m_snapshot = std::make_shared<const HandlerMap>(m_handlers);
            m_changed = false;
        }
        // Held locally: a nested Invoke may replace the member snapshot while this one walks it.
        const std::shared_ptr<const HandlerMap> snapshot = m_snapshot;
        for (const auto& entry : *snapshot)
        {
            entry.second(args...);
        }
    }

    std::size_t Size() const { return m_handlers.size(); }
    bool Empty() const { return m_handlers.empty(); }

private:
    using HandlerMap = std::map<HandlerId, Handler>;

    bool m_changed = false;
    HandlerId m_nextId = 1;
    HandlerMap m_handlers;
    std::shared_ptr<const HandlerMap> m_snapshot;
};

} // namespace nolva::client::core::util
