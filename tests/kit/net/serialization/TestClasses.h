// Small object classes for the object stream tests: the classes of the protocol byte examples, a base and a
// derived class, a class with a second (non-Object) base, a generic class, and Box<T>, one member of type T.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::serialization::test
{

using object::ClassDescription;
using object::MetaClass;
using object::Object;
using object::ObjectPtr;

// The protocol example: class id 0x12345678, m_count travels before m_name.
class TwoProperties final : public Object
{
public:
    NOLVA_OBJECT(TwoProperties)
    std::string m_name;
    int m_count = 0;
};

inline void TwoProperties::Describe(ClassDescription<TwoProperties>& description)
{
    description.WireName("test.TwoProperties").ClassId(305419896).Base<Object>();
    description.Property("m_name", &TwoProperties::m_name).Property("m_count", &TwoProperties::m_count);
}

// The generic example. It shares the id 0x12345678 with TwoProperties, so it is registered under it only
// while a test claims the id (ClaimClassId).
class GenericPair : public Object
{
public:
    NOLVA_OBJECT(GenericPair)
    std::vector<const MetaClass*> m_parameterClasses;
    int m_value = 0;
};

inline void GenericPair::Describe(ClassDescription<GenericPair>& description)
{
    description.WireName("test.GenericPair").ClassId(305419896).Base<Object>();
    description.Property("m_value", &GenericPair::m_value)
        .Property("m_parameterClasses", &GenericPair::m_parameterClasses);
}

// Generic through its base.
class GenericChild final : public GenericPair
{
public:
    NOLVA_OBJECT(GenericChild)
    std::string m_extra;
};

inline void GenericChild::Describe(ClassDescription<GenericChild>& description)
{
    description.WireName("test.GenericChild").Base<GenericPair>().Property("m_extra", &GenericChild::m_extra);
}

// The base's property sorts after the derived one's, so base-first order is visible in the bytes.
class BaseMessage : public Object
{
public:
    NOLVA_OBJECT(BaseMessage)
    int m_z = 0;
};

inline void BaseMessage::Describe(ClassDescription<BaseMessage>& description)
{
    description.WireName("test.BaseMessage").Base<Object>().Property("m_z", &BaseMessage::m_z);
}

class DerivedMessage final : public BaseMessage
{
public:
    NOLVA_OBJECT(DerivedMessage)
    std::string m_a;
};

inline void DerivedMessage::Describe(ClassDescription<DerivedMessage>& description)
{
    description.WireName("test.DerivedMessage").Base<BaseMessage>().Property("m_a", &DerivedMessage::m_a);
}

// A described interface that is not an Object: as a second base it lies at a non-zero offset.
class Tagged
{
public:
    static void Describe(ClassDescription<Tagged>& description)
    {
        description.WireName("test.Tagged").Property("m_tag", &Tagged::m_tag);
    }
    virtual ~Tagged() = default;
    short m_tag = 0;
};

class TaggedMessage final : public BaseMessage, public Tagged
{
public:
    NOLVA_OBJECT(TaggedMessage)
    bool m_flag = false;
};

inline void TaggedMessage::Describe(ClassDescription<TaggedMessage>& description)
{
    description.WireName("test.TaggedMessage").Base<BaseMessage>().Base<Tagged>();
    description.Property("m_flag", &TaggedMessage::m_flag);
}

// Properties registered as m_roomId, then m_messageToRelay: the stream carries them sorted.
class RelayMessage final : public Object
{
public:
    NOLVA_OBJECT(RelayMessage)
    int m_roomId = 0;
    ObjectPtr m_messageToRelay;
};

inline void RelayMessage::Describe(ClassDescription<RelayMessage>& description)
{
    description.WireName("test.RelayMessage").Base<Object>();
    description.Property("m_roomId", &RelayMessage::m_roomId)
        .Property("m_messageToRelay", &RelayMessage::m_messageToRelay);
}

// Its metaclass gives no instance.
class AbstractShape : public Object
{
public:
    NOLVA_OBJECT(AbstractShape)
    virtual int Corners() const = 0;
    int m_size = 0;
};

inline void AbstractShape::Describe(ClassDescription<AbstractShape>& description)
{
    description.WireName("test.AbstractShape").Base<Object>().Property("m_size", &AbstractShape::m_size);
}

class Square final : public AbstractShape
{
public:
    NOLVA_OBJECT(Square)
    int Corners() const override { return 4; }
};

inline void Square::Describe(ClassDescription<Square>& description)
{
    description.WireName("test.Square").Base<AbstractShape>();
}

// One member of type T; the class id is Id, so its bytes start D6 0F <Id> 91.
template <class T, int Id>
class Box final : public Object
{
public:
    NOLVA_OBJECT(Box)
    T m_value{};
};

template <class T, int Id>
void Box<T, Id>::Describe(ClassDescription<Box>& description)
{
    description.ClassId(Id).template Base<Object>().Property("m_value", &Box::m_value);
}

using ChildBox = Box<std::shared_ptr<TwoProperties>, 0x7E570001>;
using AnyBox = Box<ObjectPtr, 0x7E570002>;
using VectorBox = Box<object::ObjectVectorObject, 0x7E570003>;
using ListBox = Box<object::ObjectListObject, 0x7E570004>;
using MetaClassBox = Box<const MetaClass*, 0x7E570005>;
using MetaClassesBox = Box<std::vector<const MetaClass*>, 0x7E570006>;
using LongsBox = Box<std::vector<long long>, 0x7E570007>;
using UInt8Box = Box<unsigned char, 0x7E570008>;
using Int8Box = Box<signed char, 0x7E570009>;
using CharBox = Box<char, 0x7E57000A>;
using LongBox = Box<long, 0x7E57000B>;
using ULongBox = Box<unsigned long, 0x7E57000C>;
using BytesBox = Box<object::ByteArray, 0x7E57000D>;
using TimeBox = Box<object::TimePoint, 0x7E57000E>;
using NamedMapBox = Box<std::map<std::string, ObjectPtr>, 0x7E57000F>;
using NumberedMapBox = Box<std::map<int, ObjectPtr>, 0x7E570010>;
using ChildListBox = Box<std::list<std::shared_ptr<TwoProperties>>, 0x7E570011>;
using ChildVectorBox = Box<std::vector<std::shared_ptr<TwoProperties>>, 0x7E570012>;
using BaseBox = Box<std::shared_ptr<BaseMessage>, 0x7E570013>;
using StringBox = Box<std::string, 0x7E570014>;
using Int64Box = Box<long long, 0x7E570015>;

// Members of the fixed-size kinds only, so that the stream writes and reads it in one piece.
class Scalars final : public Object
{
public:
    NOLVA_OBJECT(Scalars)
    bool m_a = false;
    signed char m_b = 0;
    short m_c = 0;
    int m_d = 0;
    long long m_e = 0;
    float m_f = 0;
    double m_g = 0;
    unsigned long m_h = 0;
};

inline void Scalars::Describe(ClassDescription<Scalars>& description)
{
    description.ClassId(0x7E570101).Base<Object>();
    description.Property("m_h", &Scalars::m_h).Property("m_g", &Scalars::m_g).Property("m_f", &Scalars::m_f);
    description.Property("m_e", &Scalars::m_e).Property("m_d", &Scalars::m_d).Property("m_c", &Scalars::m_c);
    description.Property("m_b", &Scalars::m_b).Property("m_a", &Scalars::m_a);
}

enum class Mood : int
{
    kCalm = 1,
    kCross = -7,
};

// One member of every kind a class can carry, behind a base with members of its own.
class AllKinds final : public BaseMessage
{
public:
    NOLVA_OBJECT(AllKinds)
    bool m_bool = false;
    signed char m_int8 = 0;
    unsigned char m_uint8 = 0;
    char m_char = 0;
    short m_int16 = 0;
    unsigned short m_uint16 = 0;
    int m_int32 = 0;
    unsigned int m_uint32 = 0;
    Mood m_mood = Mood::kCalm;
    long m_long = 0;
    unsigned long m_ulong = 0;
    long long m_int64 = 0;
    unsigned long long m_uint64 = 0;
    float m_float = 0;
    double m_double = 0;
    std::string m_text;
    ObjectPtr m_any;
    std::shared_ptr<TwoProperties> m_pair;
    object::ObjectVector m_vector;
    object::ObjectList m_list;
    object::ObjectSet m_set;
    object::ObjectMap m_map;
    std::map<std::string, ObjectPtr> m_named;
    std::map<int, ObjectPtr> m_numbered;
    object::TimePoint m_time;
    object::ByteArray m_bytes;
    std::vector<long long> m_longs;
    object::ObjectVectorObject m_wrapped;
};

inline void AllKinds::Describe(ClassDescription<AllKinds>& description)
{
    description.ClassId(0x7E570102).Base<BaseMessage>();
    description.Property("m_bool", &AllKinds::m_bool).Property("m_int8", &AllKinds::m_int8);
    description.Property("m_uint8", &AllKinds::m_uint8).Property("m_char", &AllKinds::m_char);
    description.Property("m_int16", &AllKinds::m_int16).Property("m_uint16", &AllKinds::m_uint16);
    description.Property("m_int32", &AllKinds::m_int32).Property("m_uint32", &AllKinds::m_uint32);
    description.EnumProperty("m_mood", &AllKinds::m_mood);
    description.Property("m_long", &AllKinds::m_long).Property("m_ulong", &AllKinds::m_ulong);
    description.Property("m_int64", &AllKinds::m_int64).Property("m_uint64", &AllKinds::m_uint64);
    description.Property("m_float", &AllKinds::m_float).Property("m_double", &AllKinds::m_double);
    description.Property("m_text", &AllKinds::m_text).Property("m_any", &AllKinds::m_any);
    description.Property("m_pair", &AllKinds::m_pair).Property("m_vector", &AllKinds::m_vector);
    description.Property("m_list", &AllKinds::m_list).Property("m_set", &AllKinds::m_set);
    description.Property("m_map", &AllKinds::m_map).Property("m_named", &AllKinds::m_named);
    description.Property("m_numbered", &AllKinds::m_numbered).Property("m_time", &AllKinds::m_time);
    description.Property("m_bytes", &AllKinds::m_bytes).Property("m_longs", &AllKinds::m_longs);
    description.Property("m_wrapped", &AllKinds::m_wrapped);
}

// Builds every test metaclass, so that the registry knows their ids before bytes are read.
void RegisterTestClasses();

} // namespace nolva::net::serialization::test
