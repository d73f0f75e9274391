// The pending requests that carry a deadline, earliest first: a binary heap in a vector. Each entry knows
// its own place in the heap, so an answered or cancelled request leaves the queue at once (O(log n))
// instead of lingering until its deadline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace nolva::client::core::request
{

// Entry needs `std::int64_t deadline` and `std::size_t queueIndex` (kNotQueued while outside the queue).
// Not synchronised: the request dispatcher calls it under its own mutex.
template <class Entry>
class DeadlineQueue
{
public:
    static constexpr std::size_t kNotQueued = static_cast<std::size_t>(-1);

    bool Empty() const { return m_heap.empty(); }
    std::size_t Size() const { return m_heap.size(); }

    // The entry with the smallest deadline (ties in heap order); null when empty.
    const std::shared_ptr<Entry>& Top() const
    {
        static const std::shared_ptr<Entry> none;
        return m_heap.empty() ? none : m_heap.front();
    }

    void Push(std::shared_ptr<Entry> entry)
    {
        if (entry == nullptr || entry->queueIndex != kNotQueued)
        {
            return;
        }
        entry->queueIndex = m_heap.size();
        m_heap.push_back(std::move(entry));
        SiftUp(m_heap.size() - 1);
    }

    std::shared_ptr<Entry> Pop()
    {
        if (m_heap.empty())
        {
            return nullptr;
        }
        return RemoveAt(0);
    }

    // False when the entry is not in this queue.
    bool Remove(Entry& entry)
    {
        const std::size_t index = entry.queueIndex;
        if (index >= m_heap.size() || m_heap[index].get() != &entry)
        {
            return false;
        }
        RemoveAt(index);
        return true;
    }

    ~DeadlineQueue()
    {
        for (auto& entry : m_heap)
        {
            entry->queueIndex = kNotQueued;
        }
    }

private:
    std::shared_ptr<Entry> RemoveAt(std::size_t index)
    {
        std::shared_ptr<Entry> removed = std::move(m_heap[index]);
        removed->queueIndex = kNotQueued;
        const std::size_t last = m_heap.size() - 1;
        if (index != last)
        {
            Place(index, std::move(m_heap[last]));
            m_heap.pop_back();
            SiftDown(index);
            SiftUp(index);
        }
        else
        {
            m_heap.pop_back();
        }
        return removed;
    }

    void Place(std::size_t index, std::shared_ptr<Entry> entry)
    {
        entry->queueIndex = index;
        m_heap[index] = std::move(entry);
    }

    void Swap(std::size_t a, std::size_t b)
    {
        std::swap(m_heap[a], m_heap[b]);
        m_heap[a]->queueIndex = a;
        m_heap[b]->queueIndex = b;
    }

    void SiftUp(std::size_t index)
    {
        while (index > 0)
        {
            const std::size_t parent = (index - 1) / 2;
            if (m_heap[parent]->deadline <= m_heap[index]->deadline)
            {
                return;
            }
            Swap(parent, index);
            index = parent;
        }
    }

    void SiftDown(std::size_t index)
    {
        const std::size_t size = m_heap.size();
        while (true)
        {
            const std::size_t left = 2 * index + 1;
            if (left >= size)
            {
                return;
            }
            std::size_t smallest = left;
            const std::size_t right = left + 1;
            if (right < size && m_heap[right]->deadline < m_heap[left]->deadline)
            {
                smallest = right;
            }
            if (m_heap[index]->deadline <= m_heap[smallest]->deadline)
            {
                return;
            }
            Swap(index, smallest);
            index = smallest;
        }
    }

    std::vector<std::shared_ptr<Entry>> m_heap;
};

} // namespace nolva::client::core::request
