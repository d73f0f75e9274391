// The kit's demo: describes a small message class and shows what travels for it.
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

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
    return 0;
}
