/*
 * Binds the converter interface to its default implementation, which callers reach only through
 * Create.
 */
#include "net/util/EncodingConverter.h"

#include "net/util/WindowsEncodingConverter.h"

namespace nolva::net::util
{

std::unique_ptr<EncodingConverter> EncodingConverter::Create()
{
    return std::make_unique<WindowsEncodingConverter>();
}

} // namespace nolva::net::util
