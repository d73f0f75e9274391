#include "devserver/wire/AnswerBytes.h"

#include "devserver/DevServerLog.h"
#include "devserver/wire/RelayWire.h"

#include <limits>
#include <vector>

namespace nolva::devserver
{

namespace
{

// A list header of MessagePack grows from one byte to at most five.
constexpr std::size_t kListHeaderGrowth = 4;

} // namespace

AnswerBytes::AnswerBytes(const net::object::Object& emptyAnswer, std::size_t lists, std::size_t maxBytes)
    : m_maxBytes(maxBytes)
{
    std::vector<char> encoded;
    // An answer that does not encode is refused when it is sent; nothing fits it.
    m_bytes = EncodePayload(&emptyAnswer, encoded) ? encoded.size() + lists * kListHeaderGrowth
                                                   : std::numeric_limits<std::size_t>::max();
}

bool AnswerBytes::Take(std::size_t bytes)
{
    if (m_bytes > m_maxBytes || bytes > m_maxBytes - m_bytes)
    {
        return false;
    }
    m_bytes += bytes;
    return true;
}

void AnswerBytes::LogCut(const char* what, std::int32_t requestId, std::size_t answered,
                         std::size_t selected) const
{
    NOLVA_LOG_INFO(DevServerLogger(), what << " id " << requestId << " answered with " << answered << " of "
                                           << selected << " records: the next would pass the answer bound of "
                                           << m_maxBytes << " bytes");
}

} // namespace nolva::devserver
