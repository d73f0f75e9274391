// The text pattern of a Like condition as the record store matches it: literal pieces and "any text" gaps,
// matched without backtracking so that a hostile pattern costs at most text length times pattern length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nolva::devserver::store
{

class TextPattern
{
public:
    // Text that must stand next, byte for byte; no character in it is a wildcard.
    void AddLiteral(std::string_view text);
    // Any text, the empty text included.
    void AddAnyText();

    // Case-sensitive, byte by byte. The empty pattern matches only the empty text.
    bool Matches(std::string_view text) const;

private:
    // The literal runs between the gaps: one more run than there are gaps (runs may be empty).
    std::vector<std::string> m_runs{std::string()};
};

} // namespace nolva::devserver::store
