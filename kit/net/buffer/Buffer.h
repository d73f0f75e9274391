// The interface of the chained byte buffer that every socket channel keeps for reading and for writing;
// ListBuffer is its implementation, where each operation is described.
#pragma once

#include "net/buffer/BufferSegment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolva::net::buffer
{

class Buffer
{
public:
    virtual ~Buffer() = default;
    virtual bool Reset(std::size_t capacity) = 0;
    virtual bool EnsureWritable(std::size_t n) = 0;
    virtual std::size_t ReadableBytes() = 0;
    virtual std::size_t WritableBytes() = 0;
    virtual std::size_t Read(char* destination, std::size_t n) = 0;
    virtual std::size_t Write(const char* source, std::size_t n) = 0;
    virtual std::vector<BufferSegment> GetReadableBlocks(const BufferSegment* first) = 0;
    virtual std::vector<BufferSegment> GetReadableBlocks() = 0;
    virtual std::vector<BufferSegment> GetWritableBlocks(const BufferSegment* first) = 0;
    virtual std::vector<BufferSegment> GetWritableBlocks() = 0;
    virtual std::int32_t ReaderIndex() = 0;
    virtual bool SetReaderIndex(std::size_t n) = 0;
    virtual std::int32_t WriterIndex() = 0;
    virtual bool SetWriterIndex(std::size_t n) = 0;
    virtual bool IsReaderMarked() = 0;
    virtual bool IsWriterMarked() = 0;
    virtual bool MarkReaderIndex() = 0;
    virtual bool MarkWriterIndex() = 0;
    virtual bool ResetReaderIndex() = 0;
    virtual bool ResetWriterIndex() = 0;
    virtual bool ClearReaderMark() = 0;
    virtual bool ClearWriterMark() = 0;
};

} // namespace nolva::net::buffer
