// libFuzzer target of the object stream: reads one object from arbitrary bytes, as the message channel
// reads a frame body (expecting any Object). What it reads must write again and read back.
#include "FuzzObjectRead.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using namespace nolva::net::object;

// Fixed ids ("FUZ" and a number) so that seed files can be written by hand; FuzzPair has the id of the
// protocol example, so the seeds made from the golden bytes name it.
class FuzzPair final : public Object
{
public:
    NOLVA_OBJECT(FuzzPair)
    std::string m_name;
    int m_count = 0;
};

void FuzzPair::Describe(ClassDescription<FuzzPair>& d)
{
    d.WireName("fuzz.Pair").ClassId(305419896).Base<Object>();
    d.Property("m_name", &FuzzPair::m_name).Property("m_count", &FuzzPair::m_count);
}

class FuzzScalars : public Object
{
public:
    NOLVA_OBJECT(FuzzScalars)
    bool m_bool = false;
    signed char m_int8 = 0;
    unsigned char m_uint8 = 0;
    char m_char = 0;
    short m_int16 = 0;
    long m_long = 0;
    unsigned long m_ulong = 0;
    long long m_int64 = 0;
    float m_float = 0;
    double m_double = 0;
    TimePoint m_time;
    ByteArray m_bytes;
    std::vector<long long> m_longs;
};

void FuzzScalars::Describe(ClassDescription<FuzzScalars>& d)
{
    d.WireName("fuzz.Scalars").ClassId(0x46555A01).Base<Object>();
    d.Property("m_bool", &FuzzScalars::m_bool).Property("m_int8", &FuzzScalars::m_int8);
    d.Property("m_uint8", &FuzzScalars::m_uint8).Property("m_char", &FuzzScalars::m_char);
    d.Property("m_int16", &FuzzScalars::m_int16).Property("m_long", &FuzzScalars::m_long);
    d.Property("m_ulong", &FuzzScalars::m_ulong).Property("m_int64", &FuzzScalars::m_int64);
    d.Property("m_float", &FuzzScalars::m_float).Property("m_double", &FuzzScalars::m_double);
    d.Property("m_time", &FuzzScalars::m_time).Property("m_bytes", &FuzzScalars::m_bytes);
    d.Property("m_longs", &FuzzScalars::m_longs);
}

class FuzzContainers final : public Object
{
public:
    NOLVA_OBJECT(FuzzContainers)
    ObjectVector m_vector;
    ObjectList m_list;
    ObjectSet m_set;
    ObjectMap m_map;
    std::map<std::string, ObjectPtr> m_byName;
    std::map<int, ObjectPtr> m_byNumber;
};

void FuzzContainers::Describe(ClassDescription<FuzzContainers>& d)
{
    d.WireName("fuzz.Containers").ClassId(0x46555A02).Base<Object>();
    d.Property("m_vector", &FuzzContainers::m_vector).Property("m_list", &FuzzContainers::m_list);
    d.Property("m_set", &FuzzContainers::m_set).Property("m_map", &FuzzContainers::m_map);
    d.Property("m_byName", &FuzzContainers::m_byName).Property("m_byNumber", &FuzzContainers::m_byNumber);
}

// Typed members: references, typed lists and vectors, wrappers held by value, metaclasses.
class FuzzTyped final : public Object
{
public:
    NOLVA_OBJECT(FuzzTyped)
    std::shared_ptr<FuzzPair> m_pair;
    std::list<std::shared_ptr<FuzzPair>> m_pairList;
    std::vector<std::shared_ptr<FuzzPair>> m_pairVector;
    ObjectVectorObject m_inlineVector;
    ObjectListObject m_inlineList;
    const MetaClass* m_class = nullptr;
    std::vector<const MetaClass*> m_classes;
    ObjectPtr m_any;
};

void FuzzTyped::Describe(ClassDescription<FuzzTyped>& d)
{
    d.WireName("fuzz.Typed").ClassId(0x46555A03).Base<Object>();
    d.Property("m_pair", &FuzzTyped::m_pair).Property("m_pairList", &FuzzTyped::m_pairList);
    d.Property("m_pairVector", &FuzzTyped::m_pairVector)
        .Property("m_inlineVector", &FuzzTyped::m_inlineVector);
    d.Property("m_inlineList", &FuzzTyped::m_inlineList).Property("m_class", &FuzzTyped::m_class);
    d.Property("m_classes", &FuzzTyped::m_classes).Property("m_any", &FuzzTyped::m_any);
}

// A base with a second, non-Object base at an offset, and a derived class.
class FuzzTag
{
public:
    static void Describe(ClassDescription<FuzzTag>& d)
    {
        d.WireName("fuzz.Tag").Property("m_tag", &FuzzTag::m_tag);
    }
    virtual ~FuzzTag() = default;
    short m_tag = 0;
};

class FuzzDerived final : public FuzzScalars, public FuzzTag
{
public:
    NOLVA_OBJECT(FuzzDerived)
    std::string m_text;
};

void FuzzDerived::Describe(ClassDescription<FuzzDerived>& d)
{
    d.WireName("fuzz.Derived").ClassId(0x46555A04).Base<FuzzScalars>().Base<FuzzTag>();
    d.Property("m_text", &FuzzDerived::m_text);
}

class FuzzGeneric final : public Object
{
public:
    NOLVA_OBJECT(FuzzGeneric)
    std::vector<const MetaClass*> m_parameterClasses;
    ObjectPtr m_value;
};

void FuzzGeneric::Describe(ClassDescription<FuzzGeneric>& d)
{
    d.WireName("fuzz.Generic").ClassId(0x46555A05).Base<Object>();
    d.Property("m_parameterClasses", &FuzzGeneric::m_parameterClasses)
        .Property("m_value", &FuzzGeneric::m_value);
}

class FuzzAbstract : public Object
{
public:
    NOLVA_OBJECT(FuzzAbstract)
    virtual void Act() = 0;
    int m_size = 0;
};

void FuzzAbstract::Describe(ClassDescription<FuzzAbstract>& d)
{
    d.WireName("fuzz.Abstract").ClassId(0x46555A06).Base<Object>().Property("m_size", &FuzzAbstract::m_size);
}

bool Setup()
{
    // A null-level logger: the warnings of rejected input would only slow the run down.
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    net::serialization::SerializationManager::GetInstance();
    MetaClassT<FuzzPair>::GetInstance();
    MetaClassT<FuzzScalars>::GetInstance();
    MetaClassT<FuzzContainers>::GetInstance();
    MetaClassT<FuzzTyped>::GetInstance();
    MetaClassT<FuzzDerived>::GetInstance();
    MetaClassT<FuzzGeneric>::GetInstance();
    MetaClassT<FuzzAbstract>::GetInstance();
    return true;
}

// Reads one object; whatever was read must write and read back. Returns whether the first read succeeded.
bool ReadOne(const std::uint8_t* data, std::size_t size)
{
    bool ok = false;
    std::unique_ptr<Object> object(ReadObject(data, size, ok));
    if (!ok || object == nullptr)
    {
        return ok;
    }
    std::vector<std::uint8_t> bytes;
    if (!WriteObject(*object, bytes))
    {
        std::abort();
    }
    bool again = false;
    std::unique_ptr<Object> copy(ReadObject(bytes.data(), bytes.size(), again));
    if (!again)
    {
        std::abort();
    }
    return true;
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = nolva::fuzz::Setup();
    (void)ready;
    nolva::fuzz::ReadOne(data, size);
    return 0;
}
