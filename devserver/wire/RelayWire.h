// The bytes of the room service's relays, handled without decoding the relayed object: the head of a
// relay request read from its frame body, and a relay notification written once around payload bytes.
//
// The payload is never decoded, because a server cannot skip an object it cannot link: an engine value's
// header count is not its number of MessagePack values. The relay serializers put the payload last, so
// everything after the head is the payload; it must start with nil (and be only that) or an object header.
#pragma once

#include "client/core/UID.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace nolva::devserver
{

// What ReadRelayHead found.
enum class RelayRead
{
    kNotRelay,   // not one of the four relay requests: decode it as any other message
    kUnreadable, // a relay header, but no request id can be read: nothing can be answered
    kBadBody,    // class and request id read, the rest is not a relay: answer the request with 8
    kRead,       // head read; the payload follows at payloadOffset
};

struct RelayHead
{
    const net::object::MetaClass* requestClass = nullptr;
    std::int32_t requestId = 0;
    std::int64_t roomId = 0;
    // Direct relays only; may be empty (nil).
    std::shared_ptr<client::core::UID> to;
    // Culled relays only.
    std::int32_t cullingMode = 0;
    std::size_t payloadOffset = 0;
    bool direct = false;
    bool culled = false;
};

// Reads the head of a relay request body: the header of one of the four relay classes with its value
// count (3, 4, 4, 5), the request id, the room id, then m_to (a UID or nil) and the culling mode where the
// class has them, in the serializers' order. The payload is what follows.
RelayRead ReadRelayHead(std::span<const char> body, RelayHead& head);

// True when the bytes can be a relayed object as it travels: the nil byte alone, or an object header
// (an ext form with at most 4 bytes of header data) followed by at least one byte.
bool IsPayloadStart(std::span<const char> payload);

// The request object of the head: its class, request id, room id, m_to and culling mode, with payload as
// its m_messageToRelay (the server passes an EncodedObject of the payload bytes; null: nil).
std::shared_ptr<net::object::Object> MakeHeadRequest(const RelayHead& head,
                                                     std::shared_ptr<net::object::Object> payload = nullptr);

// One encoded relay notification body (RoomDirectRelayNotification when direct, else
// RoomRelayNotification): header, m_fromUid (its encoded bytes), the payload bytes unchanged, m_roomId.
void WriteRelayNotification(bool direct, std::span<const char> fromUid, std::span<const char> payload,
                            std::int64_t roomId, std::vector<char>& body);

// The bytes of an object (nil when null), as a relay payload or m_fromUid travels; false when it does
// not encode.
bool EncodePayload(const net::object::Object* payload, std::vector<char>& bytes);

} // namespace nolva::devserver
