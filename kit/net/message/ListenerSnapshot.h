// The copy of a listener list that one event is delivered over: a listener added during the event is first
// called for the next one, and a removed one is still called (and kept alive) for the rest of this one.
// Up to four listeners are held in place, so the usual event allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace nolva::net::message
{

template <class Listener>
class ListenerSnapshot
{
public:
    explicit ListenerSnapshot(const std::vector<std::shared_ptr<Listener>>& listeners)
        : m_count(listeners.size())
    {
        if (m_count <= kInline)
        {
            for (std::size_t i = 0; i < m_count; ++i)
            {
                m_inline[i] = listeners[i];
            }
        }
        else
        {
            m_heap = listeners;
        }
    }
    ListenerSnapshot(const ListenerSnapshot&) = delete;
    ListenerSnapshot& operator=(const ListenerSnapshot&) = delete;

    const std::shared_ptr<Listener>* begin() const
    {
        return m_count <= kInline ? m_inline.data() : m_heap.data();
    }
    const std::shared_ptr<Listener>* end() const { return begin() + m_count; }

private:
    static constexpr std::size_t kInline = 4;

    std::size_t m_count;
    std::array<std::shared_ptr<Listener>, kInline> m_inline;
    std::vector<std::shared_ptr<Listener>> m_heap;
};

} // namespace nolva::net::message
