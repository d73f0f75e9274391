#include "net/util/WindowsEncodingConverter.h"

#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"

#include "nolva/platform/text/CodePage.h"
#include "nolva/platform/text/Conversion.h"
#include "nolva/platform/text/Error.h"

#include <climits>

namespace nolva::net::util
{

namespace text = nolva::platform::text;

namespace
{

const std::shared_ptr<logging::Logger>& GetLogger()
{
    static const std::shared_ptr<logging::Logger> logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.util");
    return logger;
}

// The platform calls count in int. A longer text is refused as the call refuses a length it cannot take,
// and reported with the same line and number (87, invalid parameter), rather than cut short in silence.
bool FitsInt(std::size_t length) { return length <= static_cast<std::size_t>(INT_MAX); }

// Both known code pages write ASCII as UTF-8 does, so such a text converts to itself; an unknown system
// code page (a test seam) takes the full path, which fails as the platform call does.
bool IsAsciiForSystemCodePage(const char* input, std::size_t length)
{
    if (!text::IsValidCodePage(text::GetSystemCodePage()))
    {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i)
    {
        if (static_cast<unsigned char>(input[i]) >= 0x80)
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string WindowsEncodingConverter::MultiByteToWide(std::uint32_t codePage, const char* input,
                                                         std::size_t length)
{
    if (length == 0)
    {
        return {};
    }
    std::int32_t errorCode = text::error::kInvalidParameter;
    if (FitsInt(length))
    {
        const int inputLength = static_cast<int>(length);
        const int size = text::MultiByteToWideChar(codePage, 0, input, inputLength, nullptr, 0);
        std::u16string result(static_cast<std::size_t>(size), u'\0');
        // With a size of 0 (a failed query) the second call fails the same way and reports the error.
        if (text::MultiByteToWideChar(codePage, 0, input, inputLength, result.data(), size) != 0)
        {
            return result;
        }
        errorCode = text::LastError();
    }
    NOLVA_LOG_WARN(GetLogger(), "MultiByteToWideChar failed. errorCode = " << errorCode);
    return {};
}

std::string WindowsEncodingConverter::WideToMultiByte(std::uint32_t codePage, const char16_t* input,
                                                      std::size_t length)
{
    if (length == 0)
    {
        return {};
    }
    std::int32_t errorCode = text::error::kInvalidParameter;
    if (FitsInt(length))
    {
        const int inputLength = static_cast<int>(length);
        const int size =
            text::WideCharToMultiByte(codePage, 0, input, inputLength, nullptr, 0, nullptr, nullptr);
        std::string result(static_cast<std::size_t>(size), '\0');
        if (text::WideCharToMultiByte(codePage, 0, input, inputLength, result.data(), size, nullptr,
                                      nullptr) != 0)
        {
            return result;
        }
        errorCode = text::LastError();
    }
    NOLVA_LOG_WARN(GetLogger(), "WideCharToMultiByte failed. errorCode = " << errorCode);
    return {};
}

std::u16string WindowsEncodingConverter::LocalToWide(const char* input, std::size_t length)
{
    return MultiByteToWide(text::kCpAcp, input, length);
}

std::u16string WindowsEncodingConverter::Utf8ToWide(const char* input, std::size_t length)
{
    return MultiByteToWide(text::kCpUtf8, input, length);
}

std::u16string WindowsEncodingConverter::LocalToUtf16(const char* input, std::size_t length)
{
    return MultiByteToWide(text::kCpAcp, input, length);
}

std::string WindowsEncodingConverter::WideToLocal(const char16_t* input, std::size_t length)
{
    return WideToMultiByte(text::kCpAcp, input, length);
}

std::string WindowsEncodingConverter::WideToUtf8(const char16_t* input, std::size_t length)
{
    return WideToMultiByte(text::kCpUtf8, input, length);
}

std::string WindowsEncodingConverter::Utf16ToLocal(const char16_t* input, std::size_t length)
{
    return WideToMultiByte(text::kCpAcp, input, length);
}

std::string WindowsEncodingConverter::ToUtf8(const char* input, std::size_t length)
{
    // Every string of every message passes here: most are ASCII, which needs no conversion.
    if (IsAsciiForSystemCodePage(input, length))
    {
        return std::string(input, length);
    }
    const std::u16string wide = MultiByteToWide(text::kCpAcp, input, length);
    return WideToMultiByte(text::kCpUtf8, wide.data(), wide.size());
}

std::string WindowsEncodingConverter::FromUtf8(const char* input, std::size_t length)
{
    if (IsAsciiForSystemCodePage(input, length))
    {
        return std::string(input, length);
    }
    const std::u16string wide = MultiByteToWide(text::kCpUtf8, input, length);
    return WideToMultiByte(text::kCpAcp, wide.data(), wide.size());
}

} // namespace nolva::net::util
