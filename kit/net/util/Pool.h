// The kit's first-in first-out store of idle objects, and the home of a process-wide pool.
// A pool never creates anything in Acquire: when it is empty the user creates a new element (AcquireOrCreate
// does both) and later releases it like any other. A pool keeps at most its idle limit of released elements
// and deletes the rest, so a burst's memory goes back once the burst is over; destroying the pool deletes
// every idle element. The mutex guards only the idle queue; elements are never created or deleted while it
// is held.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <type_traits>
#include <vector>

namespace nolva::net::util
{

// How the users of a pool create an element and how the pool deletes one. An allocator type has a static
// Create(int32 elementSize) returning a new T and a static, non-throwing Destroy(T*). This default passes
// elementSize to a constructor that takes a size and uses the default constructor otherwise (an aggregate is
// always default-constructed: C++20 would otherwise let the size initialise its first member).
template <typename T>
struct PoolAllocator
{
    static T* Create(std::int32_t elementSize)
    {
        if constexpr (!std::is_aggregate_v<T> && std::is_constructible_v<T, std::size_t>)
        {
            return new T(static_cast<std::size_t>(elementSize));
        }
        else
        {
            (void)elementSize;
            return new T();
        }
    }
    static void Destroy(T* element) noexcept { delete element; }
};

// No idle limit.
inline constexpr std::size_t kUnboundedIdle = static_cast<std::size_t>(-1);

template <typename T, typename Allocator = PoolAllocator<T>>
class Pool
{
public:
    using ElementType = T;
    using AllocatorType = Allocator;

    // elementSize: the size with which users create new elements (0 when the pool does not set one).
    // maxIdle: released elements kept at most; one released beyond is deleted.
    explicit Pool(std::int32_t elementSize = 0, std::size_t maxIdle = kUnboundedIdle) noexcept
        : m_elementSize(elementSize), m_maxIdle(maxIdle)
    {
    }
    ~Pool()
    {
        std::deque<T*> idle;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            idle.swap(m_idle);
        }
        for (T* element : idle)
        {
            Allocator::Destroy(element);
        }
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Takes the element at the front of the idle queue into `out`; false (out unchanged) when empty.
    bool Acquire(T*& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_idle.empty())
        {
            return false;
        }
        out = m_idle.front();
        m_idle.pop_front();
        return true;
    }

    // Appends the element at the back of the idle queue, or deletes it when the pool already holds its idle
    // limit. A null pointer is ignored.
    void Release(T* element)
    {
        if (element == nullptr)
        {
            return;
        }
        m_inUse.fetch_sub(1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_idle.size() < m_maxIdle)
            {
                m_idle.push_back(element);
                return;
            }
        }
        Allocator::Destroy(element);
    }

    // An element taken from the pool that is not to be kept: deleted, and counted as given back.
    void Discard(T* element)
    {
        if (element == nullptr)
        {
            return;
        }
        m_inUse.fetch_sub(1, std::memory_order_relaxed);
        Allocator::Destroy(element);
    }

    // Acquire, or else a new element from Allocator::Create(ElementSize()), made outside the lock.
    T* AcquireOrCreate()
    {
        T* element = nullptr;
        if (!Acquire(element))
        {
            element = Allocator::Create(m_elementSize);
        }
        m_inUse.fetch_add(1, std::memory_order_relaxed);
        return element;
    }

    // Creates n elements and releases them into the pool (the pre-filling at start). On an allocation failure
    // the elements already made are deleted and the exception goes on.
    void Fill(std::size_t n)
    {
        std::vector<T*> made;
        made.reserve(n);
        try
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                made.push_back(Allocator::Create(m_elementSize));
            }
        }
        catch (...)
        {
            for (T* element : made)
            {
                Allocator::Destroy(element);
            }
            throw;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.insert(m_idle.end(), made.begin(), made.end());
    }

    std::int32_t ElementSize() const noexcept { return m_elementSize; }
    std::size_t MaxIdle() const noexcept { return m_maxIdle; }

    // Elements taken with AcquireOrCreate less those released since: what the pool's users hold now
    // (negative when elements made elsewhere were released into it).
    std::int64_t InUse() const noexcept { return m_inUse.load(std::memory_order_relaxed); }

    // Elements idle in the pool now.
    std::size_t IdleCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_idle.size();
    }

private:
    const std::int32_t m_elementSize;
    const std::size_t m_maxIdle;
    std::atomic<std::int64_t> m_inUse{0};
    std::deque<T*> m_idle;
    mutable std::mutex m_mutex;
};

// The home of one process-wide pool of T, named by Tag. The pool is a function-local static: it is built and
// pre-filled with InitialCount elements by the first call of GetInstance (or Take, or Give), so a static
// initialiser of any translation unit may use it before main, whatever the order of initialisation.
// It keeps at most MaxIdle released elements (at least InitialCount).
// At exit the pool is destroyed like any static, deleting its idle elements; Take and Give stay safe for
// objects destroyed after it (Take then creates, Give deletes), whereas GetInstance must not be used then.
template <typename Tag, typename T, typename Allocator, std::int32_t ElementSize, std::size_t InitialCount,
          std::size_t MaxIdle = kUnboundedIdle>
class ProcessWidePool
{
    static_assert(MaxIdle >= InitialCount, "the pool holds its initial elements");

public:
    using PoolType = Pool<T, Allocator>;
    static constexpr std::int32_t kElementSize = ElementSize;
    static constexpr std::size_t kInitialCount = InitialCount;
    static constexpr std::size_t kMaxIdle = MaxIdle;

    static PoolType& GetInstance()
    {
        static Instance instance;
        return instance;
    }

    // An element from the pool, or a new one when the pool is empty.
    static T* Take()
    {
        if (s_destroyed.load(std::memory_order_acquire))
        {
            return Allocator::Create(ElementSize);
        }
        return GetInstance().AcquireOrCreate();
    }

    // Gives an element back to the pool (deletes it when the pool is already gone at exit). Null is ignored.
    static void Give(T* element)
    {
        if (element == nullptr)
        {
            return;
        }
        if (s_destroyed.load(std::memory_order_acquire))
        {
            Allocator::Destroy(element);
            return;
        }
        GetInstance().Release(element);
    }

    // True once the process-wide pool has been destroyed at exit.
    static bool IsDestroyed() noexcept { return s_destroyed.load(std::memory_order_acquire); }

private:
    struct Instance : PoolType
    {
        Instance() : PoolType(ElementSize, MaxIdle) { this->Fill(InitialCount); }
        // Runs before ~Pool deletes the idle elements.
        ~Instance() { s_destroyed.store(true, std::memory_order_release); }
    };

    // Constant-initialised and trivially destructible, so valid for the whole life of the process.
    inline static constinit std::atomic<bool> s_destroyed{false};
};

} // namespace nolva::net::util
