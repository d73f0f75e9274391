/*
 * Describes a message with one property, whose fixed class id also supplies its name,
 * "1600715126".
 */
#include "net/message/PortMessage.h"

PortMessage::~PortMessage() = default;

void PortMessage::Describe(nolva::net::object::ClassDescription<PortMessage>& description)
{
    description.DisplayName("PortMessage")
        .Base<nolva::net::object::Object>()
        .ClassId(kClassId)
        .Property("port", &PortMessage::m_port);
}
