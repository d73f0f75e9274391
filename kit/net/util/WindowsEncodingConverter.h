// The default text converter, with the behaviour of the Windows one: it takes application strings to be in
// the system code page and converts them through UTF-16 with MultiByteToWideChar and WideCharToMultiByte.
// On Linux those calls come from the platform text layer (nolva/platform/text), whose system code page is
// Windows-1252 unless set otherwise; so the class keeps its Windows name and behaviour on every platform.
//
// Each conversion asks the platform for the size, converts into a buffer of that size and, when the call
// fails, logs "MultiByteToWideChar failed. errorCode = N" (or "WideCharToMultiByte failed. errorCode = N")
// at WARN on "nolva.net.util" and gives an empty string. No error flags are passed, so malformed UTF-8
// becomes U+FFFD and a character the code page lacks becomes '?': only a system error fails a conversion.
// A text longer than INT_MAX characters, which the platform calls cannot take, is refused before any call
// and logged the same way with 87 (invalid parameter).
#pragma once

#include "net/util/EncodingConverter.h"

#include <cstdint>

namespace nolva::net::util
{

class WindowsEncodingConverter : public EncodingConverter
{
public:
    std::u16string LocalToWide(const char* text, std::size_t length) override;
    std::u16string Utf8ToWide(const char* text, std::size_t length) override;
    std::u16string LocalToUtf16(const char* text, std::size_t length) override;
    std::string WideToLocal(const char16_t* text, std::size_t length) override;
    std::string WideToUtf8(const char16_t* text, std::size_t length) override;
    std::string Utf16ToLocal(const char16_t* text, std::size_t length) override;
    std::string ToUtf8(const char* text, std::size_t length) override;
    std::string FromUtf8(const char* text, std::size_t length) override;

private:
    // The two primitive steps, for a platform code page (0 for the system code page, 65001 for UTF-8).
    static std::u16string MultiByteToWide(std::uint32_t codePage, const char* text, std::size_t length);
    static std::string WideToMultiByte(std::uint32_t codePage, const char16_t* text, std::size_t length);
};

} // namespace nolva::net::util
