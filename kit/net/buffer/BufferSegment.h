// One contiguous piece of a ListBuffer, as handed to scatter/gather socket calls: never longer than a block
// and never crossing a block boundary.
#pragma once

#include <cstddef>

namespace nolva::net::buffer
{

struct BufferSegment
{
    char* data = nullptr;
    std::size_t length = 0;

    friend bool operator==(const BufferSegment&, const BufferSegment&) = default;
};

} // namespace nolva::net::buffer
