// The kinds of element of a text pattern; they travel as int32, and a value read from a stream is kept as it
// came, even one the client does not make.
#pragma once

#include <cstdint>

namespace nolva::client::core::model::manager::filter
{

enum class TextFilterType : std::int32_t
{
    // Text that must stand at this place character for character; nothing in it is a wildcard.
    Literal = 0,
    // Any text; the filter's value is empty.
    AnyText = 2,
};

} // namespace nolva::client::core::model::manager::filter
