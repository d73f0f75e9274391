// The kit's demo: describes a small message class and shows what travels for it.
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

using nolva::net::object::ClassDescription;
using nolva::net::object::MetaClassT;
using nolva::net::object::Object;

// A chat line that a member relays to the others in its room.
class ChatMessage final : public Object
{
    NOLVA_OBJECT(ChatMessage)

public:
    long long m_roomId = 0;
    std::string m_text;
    int m_senderNumber = 0;
    std::shared_ptr<Object> m_attachment;
};

void ChatMessage::Describe(ClassDescription<ChatMessage>& description)
{
    description.DisplayName("ChatMessage")
        .Base<Object>()
        .WireName("kestrune.nolva.demo.message.ChatMessage")
        .Property("m_roomId", &ChatMessage::m_roomId)
        .Property("m_text", &ChatMessage::m_text)
        .Property("m_senderNumber", &ChatMessage::m_senderNumber)
        .Property("m_attachment", &ChatMessage::m_attachment);
}

} // namespace

int main()
{
    const auto* metaClass = MetaClassT<ChatMessage>::GetInstance();
    std::printf("class      %s\n", metaClass->GetDisplayName().c_str());
    std::printf("wire name  %s\n", metaClass->GetName().c_str());
    std::printf("class id   %d\n", metaClass->GetClassId());
    std::printf("properties in wire order:\n");
    int position = 0;
    for (const auto& property : metaClass->GetProperties())
    {
        std::printf("  %d  %-16s %s\n", position++, property->GetName().c_str(),
                    property->GetValueMetaClass()->GetName().c_str());
    }

    // One message as it travels, and back.
    ChatMessage message;
    message.m_roomId = 42;
    message.m_text = "hello";
    message.m_senderNumber = 7;
    message.m_attachment = nolva::net::object::ToObject(300);
    nolva::net::stream::MemoryStream stream(256);
    nolva::net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    if (!nolva::net::serialization::Serialize(encoder, metaClass, &message))
    {
        std::printf("encoding failed\n");
        return 1;
    }
    std::printf("on the wire (%zu bytes):", stream.Size());
    for (std::size_t i = 0; i < stream.Size(); ++i)
    {
        std::printf(" %02x", static_cast<unsigned char>(stream.Data()[i]));
    }
    std::printf("\n");

    nolva::net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    Object* read = nullptr;
    if (!nolva::net::serialization::Deserialize(decoder, MetaClassT<Object>::GetInstance(), read) ||
        read == nullptr)
    {
        std::printf("decoding failed\n");
        return 1;
    }
    std::unique_ptr<Object> owned(read);
    if (!read->IsInstanceOf(metaClass))
    {
        std::printf("read an object of another class\n");
        return 1;
    }
    const auto* back = static_cast<const ChatMessage*>(read);
    std::printf("read back  room %lld, sender %d, text \"%s\", attachment class id %d\n", back->m_roomId,
                back->m_senderNumber, back->m_text.c_str(),
                back->m_attachment ? back->m_attachment->GetMetaClass()->GetClassId() : 0);
    return 0;
}
