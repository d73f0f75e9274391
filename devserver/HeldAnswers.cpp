// The hold fault of DevServer: answers kept until the test releases them, so that answers of several
// connections leave together; and the taking and sending that held and merely delayed answers share.
#include "devserver/DevServer.h"

#include "devserver/DevServerLog.h"
#include "devserver/wire/EncodedObject.h"

#include <algorithm>
#include <iterator>

namespace nolva::devserver
{

// Queues the answer and returns true, or returns false when the queue is full and the answer is to
// go at once. The answer must not be null, since its class is logged.
bool DevServer::HoldAnswer(const std::shared_ptr<Connection>& connection, const net::object::Object& request,
                           std::int32_t requestId, const std::shared_ptr<net::object::Object>& answer)
{
    const std::string what = "connection " + std::to_string(connection->GetId()) + " request " +
                             request.GetMetaClass()->GetDisplayName() + " id " + std::to_string(requestId);
    // The queue also holds the merely late answers, and they count too: with a limit of 4, three
    // late answers and one held leave no room for another.
    if (m_delayed.size() >= m_config.m_maxHeldAnswers)
    {
        NOLVA_LOG_INFO(DevServerLogger(), what << ": " << m_delayed.size()
                                               << " answers held already, this one goes at once (fault)");
        return false;
    }
    DelayedAnswer held{0, m_nextDelayedSequence++, connection, answer};
    // This flag alone tells ReleaseHeldAnswers which entries of the shared queue are its own.
    held.held = true;
    m_delayed.push_back(std::move(held));
    NOLVA_LOG_INFO(DevServerLogger(),
                   what << ": " << ShownClassOf(*answer)->GetDisplayName() << " held until released (fault)");
    return true;
}

std::size_t DevServer::ReleaseHeldAnswers(std::size_t count)
{
    std::size_t taken = 0;
    // The counter moves only for held answers, as the && stops at a late one. With count 2 and a
    // queue of late, held, held, held, the first two held ones are taken and the late one stays.
    const std::vector<DelayedAnswer> released =
        TakeDelayedAnswers([&](const DelayedAnswer& delayed) { return delayed.held && taken++ < count; });
    std::size_t sent = 0;
    for (const DelayedAnswer& answer : released)
    {
        if (SendDelayedAnswer(answer))
        {
            ++sent;
        }
    }
    // May be less than the number taken: an answer whose connection has gone uses up a place in
    // count but is not sent.
    return sent;
}

// Splits the queue in one pass, asking take once per entry from front to back, which a counting
// predicate relies on. Both parts keep their order. take must not change m_delayed, which is being
// walked.
std::vector<DevServer::DelayedAnswer>
DevServer::TakeDelayedAnswers(const std::function<bool(const DelayedAnswer&)>& take)
{
    std::vector<DelayedAnswer> taken;
    std::vector<DelayedAnswer> kept;
    for (DelayedAnswer& delayed : m_delayed)
    {
        (take(delayed) ? taken : kept).push_back(std::move(delayed));
    }
    m_delayed = std::move(kept);
    return taken;
}

bool DevServer::SendDelayedAnswer(const DelayedAnswer& delayed)
{
    // The queue does not keep a connection alive. If it has ended or is closing, the answer is
    // dropped for good, having already left the queue.
    const std::shared_ptr<Connection> connection = delayed.connection.lock();
    if (connection == nullptr || connection->IsClosing())
    {
        return false;
    }
    const std::string& shown = ShownClassOf(*delayed.answer)->GetDisplayName();
    if (delayed.held)
    {
        NOLVA_LOG_INFO(DevServerLogger(),
                       "connection " << connection->GetId() << ": held " << shown << " released");
    }
    else
    {
        NOLVA_LOG_DEBUG(DevServerLogger(),
                        "connection " << connection->GetId() << ": delayed " << shown << " sent");
    }
    return connection->Send(delayed.answer);
}

std::size_t DevServer::GetHeldAnswerCount() const
{
    // Late answers share the queue, so its size would count too many.
    return static_cast<std::size_t>(
        std::count_if(m_delayed.begin(), m_delayed.end(), [](const DelayedAnswer& a) { return a.held; }));
}

} // namespace nolva::devserver
