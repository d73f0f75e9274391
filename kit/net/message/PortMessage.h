// The multi-port handshake message: the server names, on the TCP connection, the UDP port to which the
// client opens its reliable-UDP half. It has a fixed class id and no wire name (global namespace, as the
// server's class has no package).
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

class PortMessage : public nolva::net::object::Object
{
    NOLVA_OBJECT(PortMessage)

public:
    static constexpr std::int32_t kClassId = 1600715126; // 0x5F68F976

    PortMessage() = default;
    explicit PortMessage(std::int32_t port) : m_port(port) {}
    ~PortMessage() override;

    // The server's UDP port; the client accepts only 1..65535.
    std::int32_t m_port = 0;
};
