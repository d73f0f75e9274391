// Target classes for the property-map tests: one member of each kind a property can have, a class whose
// property names differ only by "m_", and a class whose second base lies inside the object, not at its start.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/PropertyAccessor.h"
#include "net/object/WrapperObjectImpl.h"

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::test
{

using net::object::ClassDescription;
using net::object::Object;

enum class Kind : std::int32_t
{
    None = 0,
    Arena = 2,
};

class Badge : public Object
{
public:
    NOLVA_OBJECT(Badge)
    std::string m_title;
};

inline void Badge::Describe(ClassDescription<Badge>& description)
{
    description.DisplayName("Badge")
        .Base<Object>()
        .WireName("test.property.Badge")
        .Property("m_title", &Badge::m_title);
}

class GoldBadge final : public Badge
{
public:
    NOLVA_OBJECT(GoldBadge)
    int m_carats = 0;
};

inline void GoldBadge::Describe(ClassDescription<GoldBadge>& description)
{
    description.DisplayName("GoldBadge")
        .Base<Badge>()
        .WireName("test.property.GoldBadge")
        .Property("m_carats", &GoldBadge::m_carats);
}

class Unrelated final : public Object
{
public:
    NOLVA_OBJECT(Unrelated)
};

inline void Unrelated::Describe(ClassDescription<Unrelated>& description)
{
    description.DisplayName("Unrelated").Base<Object>().WireName("test.property.Unrelated");
}

// Reads and writes a member without a serializer, for properties the class description cannot make.
template <class T>
class PlainAccessor final : public net::object::PropertyAccessor
{
public:
    explicit PlainAccessor(std::int32_t offset) : m_offset(offset) {}
    void* GetPointer(void* object) const override { return static_cast<char*>(object) + m_offset; }
    void SetValue(void* object, const void* value) const override
    {
        *static_cast<T*>(GetPointer(object)) = *static_cast<const T*>(value);
    }
    net::serialization::serializer::DynamicSerializer* GetSerializer() const override { return nullptr; }

private:
    std::int32_t m_offset;
};

// The metaclass of a shared pointer to a plain int64, which the object model itself never makes.
class SharedInt64MetaClass final : public net::object::MetaClass
{
public:
    void* CreateInstance() const override { return nullptr; }
    const MetaClass* GetValueMetaClass() const override
    {
        return net::object::MetaClassT<long long>::GetInstance();
    }
    bool IsSharedPtr() const override { return true; }
};

class Room final : public Object
{
public:
    NOLVA_OBJECT(Room)

    int m_capacity = 0;
    unsigned char m_level = 0;
    double m_ratio = 0;
    long long m_score = 0;
    std::string m_name;
    bool m_open = false;
    Kind m_kind = Kind::None;
    std::shared_ptr<net::object::Int64Number> m_boxedScore;
    std::shared_ptr<net::object::StringObject> m_label;
    std::shared_ptr<Object> m_anything;
    std::shared_ptr<Badge> m_badge;
    net::object::ObjectVectorObject m_members;
    net::object::ObjectVector m_guests;
    std::vector<long long> m_keys;
    // Added after the description (AddExtraProperties): a class-typed member, which the stream cannot carry,
    // a member without a type, and one with the fake shared-pointer type.
    Badge m_plaque;
    int m_untyped = 0;
    std::shared_ptr<long long> m_sharedScore;
};

inline void Room::Describe(ClassDescription<Room>& description)
{
    description.DisplayName("Room")
        .Base<Object>()
        .WireName("test.property.Room")
        .Property("m_capacity", &Room::m_capacity)
        .Property("m_level", &Room::m_level)
        .Property("m_ratio", &Room::m_ratio)
        .Property("m_score", &Room::m_score)
        .Property("m_name", &Room::m_name)
        .Property("m_open", &Room::m_open)
        .EnumProperty("m_kind", &Room::m_kind)
        .Property("m_boxedScore", &Room::m_boxedScore)
        .Property("m_label", &Room::m_label)
        .Property("m_anything", &Room::m_anything)
        .Property("m_badge", &Room::m_badge)
        .Property("m_members", &Room::m_members)
        .Property("m_guests", &Room::m_guests)
        .Property("m_keys", &Room::m_keys);
}

inline void AddExtraProperties()
{
    static const bool added = []
    {
        static SharedInt64MetaClass sharedInt64;
        auto* metaClass = net::object::MetaClassT<Room>::GetInstance();
        metaClass->AddProperty(
            "m_plaque", net::object::MetaClassT<Badge>::GetInstance(),
            std::make_shared<PlainAccessor<Badge>>(net::object::MemberOffset(&Room::m_plaque)));
        metaClass->AddProperty(
            "m_untyped", nullptr,
            std::make_shared<PlainAccessor<int>>(net::object::MemberOffset(&Room::m_untyped)));
        metaClass->AddProperty("m_sharedScore", &sharedInt64,
                               std::make_shared<PlainAccessor<std::shared_ptr<long long>>>(
                                   net::object::MemberOffset(&Room::m_sharedScore)));
        metaClass->SortProperties();
        return true;
    }();
    (void)added;
}

// Two properties whose names differ only by the prefix.
class Twin final : public Object
{
public:
    NOLVA_OBJECT(Twin)
    int capacity = 0;
    int m_capacity = 0;
};

inline void Twin::Describe(ClassDescription<Twin>& description)
{
    description.DisplayName("Twin")
        .Base<Object>()
        .WireName("test.property.Twin")
        .Property("capacity", &Twin::capacity)
        .Property("m_capacity", &Twin::m_capacity);
}

// A described interface that is no Object: as a second base its part lies inside the object.
class Tagged
{
public:
    static void Describe(ClassDescription<Tagged>& description)
    {
        description.WireName("test.property.Tagged").Property("m_tag", &Tagged::m_tag);
    }
    virtual ~Tagged() = default;
    short m_tag = 0;
};

class Person : public Object
{
public:
    NOLVA_OBJECT(Person)
    std::string m_nick;
};

inline void Person::Describe(ClassDescription<Person>& description)
{
    description.DisplayName("Person")
        .Base<Object>()
        .WireName("test.property.Person")
        .Property("m_nick", &Person::m_nick);
}

class Player : public Person
{
public:
    NOLVA_OBJECT(Player)
    int m_rank = 0;
};

inline void Player::Describe(ClassDescription<Player>& description)
{
    description.DisplayName("Player")
        .Base<Person>()
        .WireName("test.property.Player")
        .Property("m_rank", &Player::m_rank);
}

class Member final : public Player, public Tagged
{
public:
    NOLVA_OBJECT(Member)
    bool m_ready = false;
};

inline void Member::Describe(ClassDescription<Member>& description)
{
    description.DisplayName("Member")
        .Base<Player>()
        .Base<Tagged>()
        .WireName("test.property.Member")
        .Property("m_ready", &Member::m_ready);
}

} // namespace nolva::client::test
