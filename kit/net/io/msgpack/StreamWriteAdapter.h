// The write target under msgpack-c's packer: forwards each piece the packer produces to the stream and
// remembers whether every byte of the current operation was accepted.
#pragma once

#include "net/stream/MemoryStream.h"
#include "net/stream/Stream.h"

#include <cstddef>

namespace nolva::net::io::msgpack
{

class StreamWriteAdapter
{
public:
    // The stream is not owned. A growable stream is written without the virtual call.
    void SetStream(stream::Stream* stream)
    {
        m_stream = stream;
        m_memory = dynamic_cast<stream::MemoryStream*>(stream);
    }
    stream::Stream* GetStream() const { return m_stream; }
    // The stream when it is a growable one, else null.
    stream::MemoryStream* GetMemory() const { return m_memory; }

    // Starts an operation: false already when there is no stream to write to.
    void Begin() { m_ok = m_stream != nullptr; }
    // True when every piece since Begin reached the stream whole.
    bool IsOk() const { return m_ok; }

    // The packer's write target. After a piece is cut short the rest of the operation is dropped, so that
    // no payload lands behind a partial header.
    void write(const char* data, std::size_t length)
    {
        if (!m_ok)
        {
            return;
        }
        if (m_memory != nullptr)
        {
            m_memory->Append(data, length);
            return;
        }
        m_ok = m_stream->Write(data, length) == length;
    }

private:
    stream::Stream* m_stream = nullptr;
    stream::MemoryStream* m_memory = nullptr;
    bool m_ok = true;
};

} // namespace nolva::net::io::msgpack
