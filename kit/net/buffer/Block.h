// One 2048-byte piece of a ListBuffer: a small heap object holding a pointer to its storage.
// Blocks cycle between the buffers and the block pool (BufferPool); deleting a block frees its storage.
#pragma once

#include <cstddef>
#include <memory>

namespace nolva::net::buffer
{

class Block final
{
public:
    static constexpr std::size_t kSize = 2048;

    // Allocates the storage (not zero-filled); throws std::bad_alloc when memory is exhausted.
    Block() : m_storage(std::make_unique_for_overwrite<char[]>(kSize)) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    char* Data() noexcept { return m_storage.get(); }
    const char* Data() const noexcept { return m_storage.get(); }

private:
    std::unique_ptr<char[]> m_storage;
};

} // namespace nolva::net::buffer
