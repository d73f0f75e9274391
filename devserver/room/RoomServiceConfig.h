// The bounds of the development server's room service: what one peer can make the server hold in rooms,
// members and their free property maps, and what it may relay.
#pragma once

#include "client/core/UID.h"
#include "devserver/store/SearchBounds.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace nolva::devserver
{

struct RoomServiceConfig
{
    // Rooms held at once on the whole server (all room listeners); a create beyond fails with 5011.
    std::size_t m_maxRooms = 1000;
    // Members a room may hold at most, the largest capacity (members); a create or set above fails with 7,
    // and so does a create without a capacity when this is below the default capacity of 8.
    std::int32_t m_maxCapacity = 256;
    // Entries of one room's or one member's free property map ("properties"); a create, join or set that
    // would go beyond fails with 7.
    std::size_t m_maxPropertyEntries = 64;
    // Bytes of one room's or one member's free property map, encoded (each key's bytes and each value as
    // the object stream writes it); a create, join or set that would go beyond fails with 7.
    std::size_t m_maxPropertyBytes = 16 * 1024;
    // Bytes of each text a room or member holds (a room's name, string key and password, a member's
    // name); a create, join or set that gives a longer one fails with 7. With the defaults a room
    // encodes in under 50 KiB and a member in under 33 KiB, so that a join answer of a full room (256
    // members) stays near 8 MiB, under the channel's body limit.
    std::size_t m_maxTextBytes = 16 * 1024;
    // The room search and count: the size of a condition, the work of one search, the bytes of an answer
    // (a page that would pass them is cut, with an INFO line).
    store::SearchBounds m_search;

    // Relays one connection may send in one second of the server's clock (whole seconds since its epoch);
    // the ones beyond fail with 5000 until the next second. 0: no limit, the default.
    // nolva-devserver: --max-relays-per-second.
    std::int32_t m_maxRelaysPerSecond = 0;
    // Bytes of one relayed object at most (1 MiB by default); a longer one fails with 7, so that a
    // notification (the payload and some 40 bytes) stays well within what a client's channel takes.
    std::size_t m_maxRelayPayloadBytes = 1024 * 1024;
    // Who sees whom, for the culled relays in mode 1: true when `viewer` sees `sender`. A test seam (the
    // development server has no world of its own); empty, the default: every member sees every other.
    std::function<bool(const client::core::UID& viewer, const client::core::UID& sender)> m_visibility;
    // The permission kind of each remote procedure by its hash, checked on every relayed RpcMessage with
    // the sender's login as the caller (unlisted hashes are kind 0, anyone); a refused call fails with
    // 6002 or 6000 and reaches nobody, one whose fields cannot be found with 8. Empty, the default: relays
    // pass unread. Its size is the operator's, not a peer's. A call is found in whatever object header
    // form it is written (see ReadRpcHead). nolva-devserver: --rpc-permissions-file.
    std::map<std::int32_t, std::int32_t> m_rpcPermissionKinds;

    // The first room id and the first member id the service gives (each counts up from here), so that a
    // test can show ids past 32 bits reach a client whole (2^31 + 1 is past every int32). Taken as at least
    // 1: member id 0 means "none" inside the service.
    std::int64_t m_firstId = 1;
    // Fault mode: every relay is answered as ever but its notification reaches no member (an INFO line says
    // so), so that a test can show a client fails closed without them. Also RoomService::
    // SetDropRelayNotifications. nolva-devserver: --drop-relay-notifications.
    bool m_dropRelayNotifications = false;
};

} // namespace nolva::devserver
