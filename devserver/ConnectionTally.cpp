/*
 * Sorts each arriving frame into the reliable or the unreliable count, nil bodies included, then
 * counts its message as a request, in total and by exact class, only if it carries a request id.
 */
#include "devserver/ConnectionTally.h"

#include "devserver/Answers.h"

namespace nolva::devserver
{

void ConnectionTally::Count(const net::object::Object* message, bool reliable)
{
    ++(reliable ? m_reliableFrames : m_unreliableFrames);
    if (message != nullptr && RequestIdOf(*message).has_value())
    {
        ++m_requests;
        ++m_requestsByClass[message->GetMetaClass()];
    }
}

std::int64_t ConnectionTally::GetRequestCount(const net::object::MetaClass* requestClass) const
{
    const auto found = m_requestsByClass.find(requestClass);
    return found != m_requestsByClass.end() ? found->second : 0;
}

} // namespace nolva::devserver
