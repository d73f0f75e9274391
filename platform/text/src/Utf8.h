// UTF-8 decoding and encoding, internal to the text layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nolva::platform::text::detail
{

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Step
{
    char32_t codePoint; // the decoded code point, or kReplacementCharacter when !valid
    std::size_t length; // bytes consumed, at least 1
    bool valid;
};

// Decodes the sequence that starts at data[0] (size > 0). An ill-formed sequence consumes its maximal
// subpart: the longest prefix that could still begin a well-formed sequence, or one byte when there is none.
Utf8Step DecodeUtf8(const unsigned char* data, std::size_t size);

// Writes the UTF-8 form of a code point (not a surrogate, at most U+10FFFF) and returns its length (1-4).
int EncodeUtf8(char32_t codePoint, unsigned char out[4]);

} // namespace nolva::platform::text::detail
