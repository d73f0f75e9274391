// The Windows-1252 table, internal to the text layer.
#pragma once

#include <cstdint>

namespace nolva::platform::text::detail
{

// The UTF-16 unit of a byte. Every byte has one: the five bytes the code page leaves undefined map to
// the C1 controls of the same value, as Windows maps them.
char16_t Windows1252ToUnit(unsigned char byte);

// The byte of a UTF-16 unit, or -1 when the code page has no such character.
int UnitToWindows1252(char16_t unit);

} // namespace nolva::platform::text::detail
