// The bytes of a search answer on the wire, counted as its page is filled, so that the page ends before
// the answer passes the body limit of the client's channel (which would close the connection instead).
#pragma once

#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>

namespace nolva::devserver
{

class AnswerBytes
{
public:
    // emptyAnswer: the answer before any record is added (encoded once here); lists: how many record
    // lists it carries, each of whose length header grows as records are added.
    AnswerBytes(const net::object::Object& emptyAnswer, std::size_t lists, std::size_t maxBytes);

    // Counts bytes more (one record's or several that go together) when the answer still holds them;
    // false, counting nothing, when it would pass the bound.
    bool Take(std::size_t bytes);
    std::size_t GetBytes() const { return m_bytes; }

    // The INFO line of a page cut to `answered` of its `selected` records.
    void LogCut(const char* what, std::int32_t requestId, std::size_t answered, std::size_t selected) const;

private:
    std::size_t m_bytes = 0;
    std::size_t m_maxBytes = 0;
};

} // namespace nolva::devserver
