// A socket channel without a socket for message-channel tests: it takes frames into its write buffer the way
// a stream channel does and records the calls; tests put received bytes into its read buffer themselves.
#pragma once

#include "net/channel/AbstractSocketChannel.h"
#include "net/channel/ChannelImpl.h"

#include <cstddef>
#include <vector>

namespace nolva::net::test
{

class FakeSocketChannel : public channel::AbstractSocketChannel<channel::ChannelImpl<channel::SocketChannel>>
{
public:
    bool BeginWrite() override
    {
        ++m_begins;
        return m_acceptBegin && AbstractSocketChannel::BeginWrite();
    }
    bool CancelWrite() override
    {
        ++m_cancels;
        return AbstractSocketChannel::CancelWrite();
    }
    bool Write(const char* data, std::size_t length, bool reliable) override
    {
        m_reliable.push_back(reliable);
        if (!m_acceptWrite || m_writeBuffer.Write(data, length) < length)
        {
            m_writeBuffer.ResetWriterIndex();
            return false;
        }
        m_writeBuffer.ClearWriterMark();
        return true;
    }
    void Flush() override {}
    void Close() override { ++m_closes; }

    std::vector<char> Written()
    {
        std::vector<char> bytes(m_writeBuffer.ReadableBytes());
        m_writeBuffer.Read(bytes.data(), bytes.size());
        return bytes;
    }

    bool m_acceptBegin = true;
    bool m_acceptWrite = true;
    int m_begins = 0;
    int m_cancels = 0;
    int m_closes = 0;
    std::vector<bool> m_reliable;
};

} // namespace nolva::net::test
