// The byte source and sink under the MessagePack encoder and decoder.
#pragma once

#include <cstddef>

namespace nolva::net::stream
{

class Stream
{
public:
    virtual ~Stream() = default;
    // Bytes that can be read now.
    virtual std::size_t Available() = 0;
    // Bytes accepted; a fixed-size stream may accept fewer than offered.
    virtual std::size_t Write(const char* data, std::size_t length) = 0;
    // Bytes delivered, 0 when none.
    virtual std::size_t Read(char* destination, std::size_t length) = 0;
};

} // namespace nolva::net::stream
