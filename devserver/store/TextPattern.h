// The text pattern of a Like condition as the record store matches it: literal pieces and "any text" gaps,
// matched in time linear in the text, so that neither a hostile pattern nor a hostile text can make one
// match cost more than a few passes over the two.
#pragma once

#include <cstddef>
#include <cstdint>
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

    // The pattern's length as written: the bytes of its literal pieces plus one per piece (a piece of
    // nothing still costs a place in the request).
    std::size_t GetLength() const { return m_length; }

    // Case-sensitive, byte by byte. The empty pattern matches only the empty text. steps grows by the
    // bytes compared: at most twice the text's size plus one.
    bool Matches(std::string_view text, std::size_t& steps) const;
    bool Matches(std::string_view text) const
    {
        std::size_t steps = 0;
        return Matches(text, steps);
    }

private:
    struct Run
    {
        std::string text;
        // border[i]: the length of the longest proper prefix of text[0..i] that also ends it, so that a
        // scan that fails after i + 1 matched bytes resumes there instead of going back in the text.
        std::vector<std::uint32_t> border;
    };

    // Where the run ends at its leftmost place in text at or after `from`, or npos.
    static std::size_t FindEnd(const Run& run, std::string_view text, std::size_t from, std::size_t& steps);

    // The literal runs between the gaps: one more run than there are gaps (runs may be empty).
    std::vector<Run> m_runs{Run{}};
    std::size_t m_length = 0;
};

} // namespace nolva::devserver::store
