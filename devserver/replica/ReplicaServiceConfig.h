// The bounds of the development server's replica service: what the members of rooms can make the server
// hold in replicas and their property values.
#pragma once

#include <cstddef>

namespace nolva::devserver
{

struct ReplicaServiceConfig
{
    // Replicas held at once on the whole server; a create beyond fails with 7.
    std::size_t m_maxReplicas = 10000;
    // Replicas one room holds at most; a create beyond fails with 7.
    std::size_t m_maxReplicasPerRoom = 1000;
    // Entries of one replica's property map, after a set is merged; a create or set beyond fails with 7. A
    // request whose own map has more entries is not even read from its body, whatever form of the object
    // stream its head is written in (any object header form, any parameter list): it fails with 6003.
    std::size_t m_maxPropertyEntries = 256;
    // Bytes of one replica's encoded property values together, after a set is merged; beyond fails with 7.
    std::size_t m_maxValueBytes = 16 * 1024;
    // Bytes one join may make the server send the joiner: the bodies of the create notifications of the
    // room's replicas together (2 MiB by default, half the connection's queue bound, so that a joiner that
    // reads is never closed for its join). A join that would send more fails with 5000 before anything is
    // sent or changed, and so before the notifications are all written: its work stops at the bound. A
    // 23-byte request makes at most this; 0: no bound (a room's replicas are bounded above).
    std::size_t m_maxJoinBytes = 2 * 1024 * 1024;
};

} // namespace nolva::devserver
