/*
 * Runs wire bytes through the deserializer and turns the resulting objects into comparable text.
 * The decode functions share one path, which fills a stream, reads under an allocation probe and
 * wraps the result with the right ownership. Dumping walks an object's metaclass, bases before own
 * properties, and looks up a printer for each value's metaclass; printers for nested objects call
 * back into the dump. The printer table, the probe's counters, the manager's converter and the
 * class registry are process-wide, so changes to them outlast a call.
 */
#include "SerializationTestSupport.h"

#include "TestClasses.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define NOLVA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOLVA_TEST_ASAN 1
#endif
#endif

#if defined(NOLVA_TEST_ASAN)
// From the sanitizer runtime's allocator interface; its header does not ship with every compiler.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace nolva::net::serialization::test
{

using object::MetaClassT;

const object::MetaClass* ObjectClass() { return MetaClassT<Object>::GetInstance(); }

const object::MetaClass* MetaClassClass() { return MetaClassT<MetaClass>::GetInstance(); }

// The deleter does nothing, so the object must outlive every copy of the pointer. The cast is
// needed because ObjectPtr points to a non-const Object.
object::ObjectPtr Borrow(const Object* object)
{
    return object::ObjectPtr(const_cast<Object*>(object), [](Object*) {});
}

namespace
{

// The largest single heap allocation made while the probe lives.
class AllocationProbe
{
public:
    // All probes share the same two globals, so only one may live at a time: a second would reset
    // the first one's maximum and stop its recording on destruction.
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    std::size_t Largest() const;
};

object::ObjectPtr Own(Object* object)
{
    // An object whose own metaclass is the metaclass of MetaClass is itself a registered
    // metaclass; an owning pointer would delete it under the registry. Null falls through to an
    // empty pointer.
    if (object != nullptr && object->GetMetaClass() == MetaClassClass())
    {
        return Borrow(object);
    }
    return object::ObjectPtr(object);
}

// A null instance lets the deserializer supply the object, and the result then owns it. The stream
// is local, so the decoder must not read again after the return unless it is given another stream.
Decoded DecodeWith(io::msgpack::MessagePackDecoder& decoder, const Bytes& bytes, const MetaClass* expected,
                   Object* instance)
{
    // The extra byte keeps the capacity above zero when there are no bytes.
    stream::MemoryStream stream(bytes.size() + 1);
    if (!bytes.empty())
    {
        stream.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    decoder.SetStream(&stream);
    // Passed in and out: it carries the caller's instance into the read, or null, and afterwards
    // holds whatever the read left there.
    Object* object = instance;
    Decoded result;
    {
        // The scope confines the measurement to the read itself. The stream's buffer is filled
        // before it, and the shared pointer's control block is allocated after it.
        AllocationProbe probe;
        result.ok = Deserialize(decoder, expected != nullptr ? expected : ObjectClass(), object);
        result.largestAllocation = probe.Largest();
    }
    // This does not look at ok, so an object left behind by a failed read is owned and released as
    // well.
    if (instance == nullptr)
    {
        result.object = Own(object);
    }
    else if (object != nullptr)
    {
        result.object = Borrow(object);
    }
    result.remaining = stream.Available();
    return result;
}

} // namespace

Decoded Decode(const Bytes& bytes, const MetaClass* expected)
{
    io::msgpack::MessagePackDecoder decoder;
    return DecodeWith(decoder, bytes, expected, nullptr);
}

Decoded Decode(const Bytes& bytes, io::msgpack::MessagePackDecoder& decoder, const MetaClass* expected)
{
    return DecodeWith(decoder, bytes, expected, nullptr);
}

Decoded DecodeInto(const Bytes& bytes, Object& instance, const MetaClass* expected)
{
    io::msgpack::MessagePackDecoder decoder;
    return DecodeWith(decoder, bytes, expected, &instance);
}

// ---- Dump ------------------------------------------------------------------------------------------------

namespace
{

using Printer = std::function<std::string(const void*)>;

// Printable ASCII stays as it is; quotes, backslashes and all other bytes become two-digit hex
// escapes, so control characters and encoding differences show up in a comparison. A line feed,
// for example, becomes \x0a.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    char buffer[8];
    for (char c : text)
    {
        // Where char is signed, bytes from 0x80 up would be negative and print as eight hex
        // digits; 0xe9 would come out as ffffffe9, cut off by the buffer.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\')
        {
            out.push_back(c);
        }
        else
        {
            std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
            out += buffer;
        }
    }
    return out + "\"";
}

std::string ClassName(const MetaClass* metaClass)
{
    return metaClass != nullptr ? metaClass->GetName() : "null";
}

template <class T>
std::string Number(const T& value)
{
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, at the price of forms
    // such as 0.10000000000000001 for 0.1.
    out.precision(17);
    // Streams print one-byte types as characters, so 65 would appear as A without the conversion
    // to int.
    if constexpr (sizeof(T) == 1)
    {
        out << static_cast<int>(value);
    }
    else
    {
        out << value;
    }
    return out.str();
}

// An empty result so far marks the first element, so each must return non-empty text, or a
// separator would be missing.
template <class Range, class Each>
std::string Join(const Range& range, Each each)
{
    std::string out;
    for (const auto& element : range)
    {
        out += (out.empty() ? "" : ", ") + each(element);
    }
    return out;
}

std::string DumpKey(const std::string& key) { return Quote(key); }
std::string DumpKey(int key) { return std::to_string(key); }
std::string DumpKey(const object::ObjectPtr& key) { return Dump(key); }

// Declared ahead because filling the table and adding to it call each other.
std::map<const MetaClass*, Printer>& Printers();

// Erases the type: the table is keyed by the metaclass of T, and the stored function casts its
// pointer straight back to T. It must therefore be given the address of a real T.
template <class T>
void AddPrinter(std::function<std::string(const T&)> print)
{
    Printers()[MetaClassT<T>::GetInstance()] = [print](const void* value)
    { return print(*static_cast<const T*>(value)); };
}

template <class T>
void AddNumberPrinter()
{
    AddPrinter<T>([](const T& v) { return Number(v); });
}

// The pointed-to object is dumped by its own metaclass, not by X, so a DerivedMessage held as a
// BaseMessage also shows m_a.
template <class X>
void AddReferencePrinter()
{
    AddPrinter<std::shared_ptr<X>>([](const std::shared_ptr<X>& p) { return Dump(p.get()); });
    AddPrinter<std::vector<std::shared_ptr<X>>>(
        [](const std::vector<std::shared_ptr<X>>& v)
        { return "[" + Join(v, [](const auto& p) { return Dump(p.get()); }) + "]"; });
    AddPrinter<std::list<std::shared_ptr<X>>>(
        [](const std::list<std::shared_ptr<X>>& v)
        { return "[" + Join(v, [](const auto& p) { return Dump(p.get()); }) + "]"; });
}

// Entries appear in the map's iteration order; a string map from a to a null pointer gives {"a":
// null}.
template <class Map>
void AddMapPrinter()
{
    AddPrinter<Map>(
        [](const Map& m)
        {
            return "{" +
                   Join(m,
                        [](const auto& entry) { return DumpKey(entry.first) + ": " + Dump(entry.second); }) +
                   "}";
        });
}

// The wrapper is an Object held by value, so its address goes straight to Dump.
template <class Wrapper>
void AddWrapperPrinter()
{
    AddPrinter<Wrapper>([](const Wrapper& w) { return Dump(&w); });
}

std::map<const MetaClass*, Printer>& Printers()
{
    static std::map<const MetaClass*, Printer> printers;
    static bool filled = false;
    if (!filled)
    {
        // Set before the first entry is added: each AddPrinter call comes back into this function,
        // and with the flag still false it would recurse without end.
        filled = true;
        AddPrinter<bool>([](const bool& v) { return std::string(v ? "true" : "false"); });
        // The three char types are distinct in C++, and so are long and long long even at equal
        // width, so each has an entry of its own.
        AddNumberPrinter<signed char>();
        AddNumberPrinter<unsigned char>();
        AddNumberPrinter<char>();
        AddNumberPrinter<short>();
        AddNumberPrinter<unsigned short>();
        AddNumberPrinter<int>();
        AddNumberPrinter<unsigned int>();
        AddNumberPrinter<long>();
        AddNumberPrinter<unsigned long>();
        AddNumberPrinter<long long>();
        AddNumberPrinter<unsigned long long>();
        AddNumberPrinter<float>();
        AddNumberPrinter<double>();
        AddPrinter<std::string>([](const std::string& v) { return Quote(v); });
        AddPrinter<object::ByteArray>([](const object::ByteArray& v)
                                      { return "bytes[" + ToHex(Bytes(v.begin(), v.end())) + "]"; });
        AddPrinter<object::TimePoint>(
            [](const object::TimePoint& v)
            { return "ticks(" + std::to_string(v.time_since_epoch().count()) + ")"; });
        AddPrinter<const MetaClass*>([](const MetaClass* const& v) { return "class(" + ClassName(v) + ")"; });
        AddPrinter<std::vector<const MetaClass*>>(
            [](const std::vector<const MetaClass*>& v) {
                return "[" + Join(v, [](const MetaClass* m) { return "class(" + ClassName(m) + ")"; }) + "]";
            });
        AddPrinter<std::vector<long long>>(
            [](const std::vector<long long>& v)
            { return "[" + Join(v, [](long long x) { return Number(x); }) + "]"; });
        AddPrinter<object::ObjectSet>([](const object::ObjectSet& v)
                                      { return "[" + Join(v, [](const auto& p) { return Dump(p); }) + "]"; });
        AddMapPrinter<object::ObjectMap>();
        AddMapPrinter<std::map<std::string, object::ObjectPtr>>();
        AddMapPrinter<std::map<int, object::ObjectPtr>>();
        AddReferencePrinter<Object>();
        AddReferencePrinter<TwoProperties>();
        AddReferencePrinter<BaseMessage>();
        AddWrapperPrinter<object::ObjectVectorObject>();
        AddWrapperPrinter<object::ObjectListObject>();
    }
    return printers;
}

// part is the address of the subobject that metaClass describes, not always of the whole object. A
// TaggedMessage with m_z 1, m_tag 2 and m_flag true gives m_z=1, m_tag=2, m_flag=true.
std::string DumpProperties(const MetaClass* metaClass, const void* part)
{
    std::string out;
    for (const object::BaseClass& base : metaClass->GetBases())
    {
        if (base.metaClass == nullptr || base.metaClass == ObjectClass())
        {
            continue;
        }
        // The offset counts bytes, hence the char pointer. Tagged lies behind BaseMessage in a
        // TaggedMessage, and without the shift m_tag would be read from the wrong place.
        const std::string inherited =
            DumpProperties(base.metaClass, static_cast<const char*>(part) + base.offset);
        // A base without properties adds no text, and so must add no separator.
        if (!inherited.empty())
        {
            out += (out.empty() ? "" : ", ") + inherited;
        }
    }
    for (const auto& property : metaClass->GetProperties())
    {
        const void* member = property->GetAccessor()->GetPointer(const_cast<void*>(part));
        const auto printer = Printers().find(property->GetValueMetaClass());
        // A value type without a printer shows as a question mark, so its contents play no part in
        // a comparison.
        const std::string value = printer != Printers().end() ? printer->second(member) : "?";
        out += (out.empty() ? "" : ", ") + property->GetName() + "=" + value;
    }
    return out;
}

} // namespace

// The recursion keeps no record of visited objects, so the object graph must be free of cycles.
std::string Dump(const Object* object)
{
    if (object == nullptr)
    {
        return "null";
    }
    const MetaClass* metaClass = object->GetMetaClass();
    // A metaclass is shown by name alone, without descending into its properties.
    if (metaClass == MetaClassClass())
    {
        return "class(" + ClassName(static_cast<const MetaClass*>(object)) + ")";
    }
    return ClassName(metaClass) + "{" + DumpProperties(metaClass, object) + "}";
}

// ---- process-wide state ----------------------------------------------------------------------------------

ScopedConverter::ScopedConverter(Converter converter)
{
    SerializationManager::GetInstance()->SetEncodingConverter(
        converter == Converter::kDefault ? util::EncodingConverter::Create() : nullptr);
}

// Installs a fresh default instead of the converter that was set before, so leaving an inner scope
// also ends the effect of an outer one.
ScopedConverter::~ScopedConverter()
{
    SerializationManager::GetInstance()->SetEncodingConverter(util::EncodingConverter::Create());
}

// The holder moves away first, since the id must be free before it is claimed. When GenericPair
// claims 0x12345678 from TwoProperties, TwoProperties goes to its parking id and stays there until
// it claims the id back.
void ClaimClassId(MetaClass* metaClass, std::int32_t classId)
{
    const MetaClass* holder = MetaClass::FindByClassId(classId);
    if (holder == metaClass)
    {
        return;
    }
    if (holder != nullptr)
    {
        // A parking id derived from the name, so that each displaced class has one of its own.
        const std::int32_t parking = object::SuperFastHash("parked." + holder->GetName());
        if (!MetaClass::Register(const_cast<MetaClass*>(holder), parking))
        {
            throw std::runtime_error("could not park " + holder->GetName());
        }
    }
    if (!MetaClass::Register(metaClass, classId))
    {
        throw std::runtime_error("could not claim class id for " + metaClass->GetName());
    }
}

// ---- allocation probe ------------------------------------------------------------------------------------

namespace
{

std::atomic<bool> g_probing{false};
std::atomic<std::size_t> g_largest{0};

// Runs inside the allocation functions, so it must not allocate itself. While probing is on,
// allocations of every thread count.
void NoteAllocation(std::size_t size)
{
    if (g_probing.load(std::memory_order_relaxed))
    {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen. With seen 100 and size 300, another thread storing 200
        // causes a retry that stores 300; had it stored 400, the loop would end.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed))
        {
        }
    }
}

#if defined(NOLVA_TEST_ASAN)
void MallocHook(const volatile void*, std::size_t size) { NoteAllocation(size); }
void FreeHook(const volatile void*) {}

bool InstallHooks()
{
    // The static makes the installation happen once per process, however many probes are created.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook) != 0;
    return installed;
}
#else
bool InstallHooks() { return true; }
#endif

AllocationProbe::AllocationProbe()
{
    if (!InstallHooks())
    {
        throw std::runtime_error("allocation hooks could not be installed");
    }
    // Cleared before recording starts, so that an allocation noted by another thread is not wiped
    // out.
    g_largest = 0;
    g_probing = true;
}

AllocationProbe::~AllocationProbe() { g_probing = false; }

std::size_t AllocationProbe::Largest() const { return g_largest.load(); }

} // namespace

} // namespace nolva::net::serialization::test

#if !defined(NOLVA_TEST_ASAN)
// Without the sanitizer's hooks the probe sees allocations through the replaceable global operator new.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    // Noted before the attempt, so a huge request counts even when it fails.
    nolva::net::serialization::test::NoteAllocation(size);
    // malloc may return null for size zero, which would look like a failure, while operator new
    // must return a non-null pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
    {
        return p;
    }
    throw std::bad_alloc();
}

// Forwards to the single-object form, which does the noting.
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }

// The memory comes from malloc, so every replaced form of delete has to release it with free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }

[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
