// Bytes of the object stream that the devserver passes on without decoding them: a replica property value
// as it arrived, or a whole message body written by hand around such values. Connection::Send writes the
// bytes as the body of one frame.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <memory>
#include <string>

namespace nolva::devserver
{

// No default constructor, so that the stream can never make one: only the server's own code holds them.
class EncodedObject : public net::object::Object
{
    NOLVA_OBJECT(EncodedObject)

public:
    // shown: the class the bytes encode, for logs (null for a property value).
    EncodedObject(const net::object::MetaClass* shown, std::string bytes)
        : m_shown(shown), m_bytes(std::move(bytes))
    {
    }

    const net::object::MetaClass* GetShownClass() const { return m_shown; }
    const std::string& GetBytes() const { return m_bytes; }

private:
    const net::object::MetaClass* m_shown;
    std::string m_bytes;
};

// The class a message stands for in logs: the encoded class of an EncodedObject, else its own.
const net::object::MetaClass* ShownClassOf(const net::object::Object& message);

} // namespace nolva::devserver
