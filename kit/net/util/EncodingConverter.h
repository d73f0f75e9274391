// The kit's text converter: takes application strings between the system code page, UTF-8 and UTF-16.
// The serialization manager owns one and converts every string with ToUtf8 on the way out and FromUtf8 on
// the way back in; without one, strings pass unchanged and must already be UTF-8.
//
// "Wide" text is UTF-16 (char16_t) throughout, on every platform. Each conversion takes a pointer to the
// first character and a length in characters and returns a new string: an empty input gives an empty result,
// and a conversion never fails towards its caller (a failure is logged and gives an empty result).
// A converter holds no state and may be used from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace nolva::net::util
{

class EncodingConverter
{
public:
    virtual ~EncodingConverter() = default;

    // System code page to UTF-16.
    virtual std::u16string LocalToWide(const char* text, std::size_t length) = 0;
    // UTF-8 to UTF-16.
    virtual std::u16string Utf8ToWide(const char* text, std::size_t length) = 0;
    // System code page to UTF-16 (the same conversion as LocalToWide).
    virtual std::u16string LocalToUtf16(const char* text, std::size_t length) = 0;
    // UTF-16 to the system code page.
    virtual std::string WideToLocal(const char16_t* text, std::size_t length) = 0;
    // UTF-16 to UTF-8.
    virtual std::string WideToUtf8(const char16_t* text, std::size_t length) = 0;
    // UTF-16 to the system code page (the same conversion as WideToLocal).
    virtual std::string Utf16ToLocal(const char16_t* text, std::size_t length) = 0;
    // System code page to UTF-8.
    virtual std::string ToUtf8(const char* text, std::size_t length) = 0;
    // UTF-8 to the system code page.
    virtual std::string FromUtf8(const char* text, std::size_t length) = 0;

    // A new default converter (WindowsEncodingConverter), owned by the caller.
    static std::unique_ptr<EncodingConverter> Create();
};

} // namespace nolva::net::util
