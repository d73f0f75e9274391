/*
 * Sends messages over the UDP half alone and leaves the end of the session to the acceptor, which
 * is held only weakly, so a session never keeps its acceptor alive.
 */
#include "devserver/transport/MultiPortSession.h"

#include "devserver/transport/MultiPortAcceptor.h"

namespace nolva::devserver
{

MultiPortSession::MultiPortSession(std::uint64_t id, std::shared_ptr<net::message::MessageChannel> tcp,
                                   std::int64_t pairingDeadline)
    : m_id(id), m_tcp(std::move(tcp)), m_pairingDeadline(pairingDeadline)
{
}

bool MultiPortSession::Send(const std::shared_ptr<net::object::Object>& message, bool reliable)
{
    const std::shared_ptr<net::message::MessageChannel> udp = m_udp;
    return m_state == State::kOpen && udp != nullptr && udp->Send(message, reliable);
}

void MultiPortSession::CloseTcp()
{
    if (const std::shared_ptr<net::message::MessageChannel> tcp = m_tcp)
    {
        tcp->Close();
    }
}

// EndSession takes the shared pointer, which this object cannot make from itself, so it is found
// in the acceptor's list; a session no longer listed is left alone.
void MultiPortSession::Close()
{
    if (const std::shared_ptr<MultiPortAcceptor> acceptor = m_acceptor.lock())
    {
        for (const auto& session : acceptor->GetSessions())
        {
            if (session.get() == this)
            {
                acceptor->EndSession(session);
                return;
            }
        }
    }
}

} // namespace nolva::devserver
