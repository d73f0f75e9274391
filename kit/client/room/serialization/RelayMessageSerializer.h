// The shared form of the four relay-request serializers: the request's own fields in a fixed order that
// puts the room id first, whatever order the metaclass keeps them in. The relayed object stands last, so
// that a server can read the head of a relay and pass the rest on without decoding it.
#pragma once

#include "net/serialization/serializer/ObjectSerializer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace nolva::client::room::serialization
{

class RelayMessageSerializer : public net::serialization::serializer::GenericObjectSerializer
{
public:
    // Stateless after construction: one instance serves every channel and thread.
    bool WriteOwnProperties(net::io::Encoder& encoder, const net::object::MetaClass* metaClass,
                            const void* object) override;
    // Reads exactly the fields of the order, whatever count the header gave (the object reader holds that
    // count against GetPropertyCount); the first failing field ends the read with false.
    bool ReadOwnProperties(net::io::Decoder& decoder, const net::object::MetaClass* metaClass,
                           void*& object) override;

protected:
    // The own fields in wire order, by property name: "m_roomId" and "m_cullingMode" travel as integers,
    // every other name through its property's value serializer.
    explicit RelayMessageSerializer(std::initializer_list<const char*> order);

private:
    std::vector<std::string> m_order;
};

} // namespace nolva::client::room::serialization
