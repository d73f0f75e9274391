// A map that keeps at most a given number of keys and forgets the oldest first: what the development
// server remembers for every login, session or restore, which a client could otherwise grow without bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <utility>
#include <variant>

namespace nolva::devserver
{

// Single-threaded. Value defaults to nothing: a set of keys.
template <typename Key, typename Value = std::monostate>
class RecentMap
{
public:
    // maxEntries is taken as at least 1.
    explicit RecentMap(std::size_t maxEntries) : m_maxEntries(std::max<std::size_t>(maxEntries, 1)) {}

    // False, and nothing changes, when the key is held already; otherwise held, and past the count the
    // oldest key is forgotten.
    bool Insert(Key key, Value value = {})
    {
        const auto [entry, added] = m_entries.try_emplace(std::move(key), std::move(value));
        if (!added)
        {
            return false;
        }
        m_order.push_back(entry);
        if (m_order.size() > m_maxEntries)
        {
            m_entries.erase(m_order.front());
            m_order.pop_front();
        }
        return true;
    }

    bool Contains(const Key& key) const { return m_entries.contains(key); }
    // Null when the key is not held.
    const Value* Find(const Key& key) const
    {
        const auto entry = m_entries.find(key);
        return entry != m_entries.end() ? &entry->second : nullptr;
    }

private:
    using Entries = std::map<Key, Value>;

    std::size_t m_maxEntries;
    Entries m_entries;
    // Every entry, oldest first (map iterators stay valid until their entry is erased).
    std::deque<typename Entries::iterator> m_order;
};

} // namespace nolva::devserver
