// Small object classes for the object stream tests: the classes of the protocol byte examples, a base and a
// derived class, a class with a second (non-Object) base, a generic class, and Box<T>, one member of type T.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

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

// Builds every test metaclass, so that the registry knows their ids before bytes are read.
void RegisterTestClasses();

} // namespace nolva::net::serialization::test
