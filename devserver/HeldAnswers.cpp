// The hold fault of DevServer: answers kept until the test releases them, so that answers of several
// connections leave together.
#include "devserver/DevServer.h"

#include "devserver/DevServerLog.h"
#include "devserver/wire/EncodedObject.h"

#include <algorithm>
#include <iterator>

namespace nolva::devserver
{

bool DevServer::HoldAnswer(const std::shared_ptr<Connection>& connection, const net::object::Object& request,
                           std::int32_t requestId, const std::shared_ptr<net::object::Object>& answer)
{
    const std::string what = "connection " + std::to_string(connection->GetId()) + " request " +
                             request.GetMetaClass()->GetDisplayName() + " id " + std::to_string(requestId);
    if (m_delayed.size() >= m_config.m_maxHeldAnswers)
    {
        NOLVA_LOG_INFO(DevServerLogger(), what << ": " << m_delayed.size()
                                               << " answers held already, this one goes at once (fault)");
        return false;
    }
    DelayedAnswer held{0, m_nextDelayedSequence++, connection, answer};
    held.held = true;
    m_delayed.push_back(std::move(held));
    NOLVA_LOG_INFO(DevServerLogger(),
                   what << ": " << ShownClassOf(*answer)->GetDisplayName() << " held until released (fault)");
    return true;
}

std::size_t DevServer::ReleaseHeldAnswers(std::size_t count)
{
    // In arrival order; the held ones leave the list before any is sent, as a send may end a connection.
    std::vector<DelayedAnswer> released;
    std::vector<DelayedAnswer> kept;
    for (DelayedAnswer& delayed : m_delayed)
    {
        (delayed.held && released.size() < count ? released : kept).push_back(std::move(delayed));
    }
    m_delayed = std::move(kept);
    std::size_t sent = 0;
    for (const DelayedAnswer& answer : released)
    {
        const std::shared_ptr<Connection> connection = answer.connection.lock();
        if (connection == nullptr || connection->IsClosing())
        {
            continue;
        }
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << ": held "
                                                        << ShownClassOf(*answer.answer)->GetDisplayName()
                                                        << " released");
        if (connection->Send(answer.answer))
        {
            ++sent;
        }
    }
    return sent;
}

std::size_t DevServer::GetHeldAnswerCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_delayed.begin(), m_delayed.end(), [](const DelayedAnswer& a) { return a.held; }));
}

} // namespace nolva::devserver
