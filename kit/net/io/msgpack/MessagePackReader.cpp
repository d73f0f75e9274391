// The reads of a stream that offers no direct access to its bytes.
#include "net/io/msgpack/MessagePackReader.h"

namespace nolva::net::io::msgpack
{

bool MessagePackReader::ReadFormatByteSlow(std::uint8_t& byte)
{
    if (m_stream != nullptr && m_stream->Read(reinterpret_cast<char*>(&byte), 1) == 1)
    {
        return true;
    }
    NoteDecodeFailure(DecodeFailure::kTruncated);
    return false;
}

bool MessagePackReader::TakeSlow(void* destination, std::size_t n)
{
    // A stream may deliver a request in parts; only one that delivers nothing more has run dry.
    char* out = static_cast<char*>(destination);
    std::size_t taken = 0;
    while (taken < n && m_stream != nullptr)
    {
        const std::size_t got = m_stream->Read(out + taken, n - taken);
        if (got == 0)
        {
            break;
        }
        taken += got;
    }
    if (taken != n)
    {
        NoteDecodeFailure(DecodeFailure::kTruncated);
        return false;
    }
    return true;
}

} // namespace nolva::net::io::msgpack
