// libFuzzer target of the sync properties and the procedure argument converters: objects read one after
// another from arbitrary bytes are handed, as they are and inside a vector, to a sync property of every
// engine property class and to the converter of every parameter type. Nothing may crash or leak; a value a
// number or bool property gives back must read back to the same value.
#include "Records/NolvaRpcContext.h"
#include "Replication/NolvaRpcArgumentConverter.h"
#include "Replication/UESyncPropertyUtils.h"
#include "Values/EngineValueClasses.h"
#include "Values/NolvaNetworkId.h"

#include "Containers/EnumAsByte.h"
#include "CoreMinimal.h"
#include "UObject/UObjectGlobals.h"
#include "client/ingame/rpc/RpcContext.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/logging/LogManager.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"
#include "nolva/platform/engine/LogCapture.h"
#include "nolva/platform/engine/Reflection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// The object below holds this enum in two forms, wrapped in TEnumAsByte and as itself, so both
// ways of storing an enum are fed.
enum class ESyncFuzzMode : uint8
{
    A = 0,
    B = 1
};

// Gives the object's struct property a number, a nested struct and an array as members.
struct FSyncFuzzInner
{
    GENERATED_BODY()
    int32 Count = 0;
    FVector Pos;
    TArray<float> Samples;
};

// World makes a single instance and binds the sync properties to it. Nothing resets it between
// inputs, so the read-back check has to hold whatever an earlier feed left in a field.
class USyncFuzzObject : public UObject
{
    GENERATED_BODY()
public:
    bool bNative = false;
    // Not registered under its own name: only bits 0x01 and 0x80 are reached, as bLow and bHigh,
    // and the six bits between them belong to no property.
    uint8 Flags = 0;
    int8 I8 = 0;
    int16 I16 = 0;
    int32 I32 = 0;
    int64 I64 = 0;
    uint16 U16 = 0;
    uint32 U32 = 0;
    uint64 U64 = 0;
    float F = 0;
    double D = 0;
    uint8 Byte = 0;
    TEnumAsByte<ESyncFuzzMode> ByteMode;
    ESyncFuzzMode Mode = ESyncFuzzMode::A;
    FString S;
    FName N;
    FText T;
    TArray<int8> I8s;
    TArray<int16> I16s;
    TArray<int32> I32s;
    TArray<int64> I64s;
    TArray<uint8> U8s;
    TArray<uint16> U16s;
    TArray<uint32> U32s;
    TArray<uint64> U64s;
    TArray<float> Fs;
    TArray<double> Ds;
    TArray<bool> Bs;
    TArray<FString> Ss;
    TArray<FName> Ns;
    TArray<FText> Ts;
    FSyncFuzzInner Inner;
};

// The names and numbers repeat the declaration of the enum, so a change there has to be made here
// too.
IMPLEMENT_NOLVA_ENUM(ESyncFuzzMode, "/Script/SyncFuzz", {{TEXT("A"), 0}, {TEXT("B"), 1}})

IMPLEMENT_NOLVA_STRUCT(FSyncFuzzInner, "/Script/SyncFuzz",
                       [](auto& S)
                       {
                           S.Property(TEXT("Count"), &FSyncFuzzInner::Count);
                           S.Property(TEXT("Pos"), &FSyncFuzzInner::Pos);
                           S.Property(TEXT("Samples"), &FSyncFuzzInner::Samples);
                       })

#define NOLVA_FUZZ_MEMBER(Member) C.Property(TEXT(#Member), &USyncFuzzObject::Member)

IMPLEMENT_NOLVA_CLASS(USyncFuzzObject, UObject, "/Script/SyncFuzz",
                      [](auto& C)
                      {
                          NOLVA_FUZZ_MEMBER(bNative);
                          // Two bits of the flags byte as bit-field bools.
                          auto* Default = static_cast<USyncFuzzObject*>(C.GetClass()->GetDefaultObject());
                          // The distance in bytes from the start of an object to Flags, the same
                          // for every instance. Measuring it on the default object avoids
                          // offsetof, which the language does not guarantee for a class with
                          // virtual functions.
                          const int32 FlagsOffset = static_cast<int32>(
                              reinterpret_cast<uint8*>(&Default->Flags) - reinterpret_cast<uint8*>(Default));
                          // Both bools share one offset and differ only in the mask: with Flags at
                          // 0x81 both are true, at 0x80 only bHigh is.
                          C.BoolBitfield(TEXT("bLow"), FlagsOffset, 0x01);
                          C.BoolBitfield(TEXT("bHigh"), FlagsOffset, 0x80);
                          NOLVA_FUZZ_MEMBER(I8);
                          NOLVA_FUZZ_MEMBER(I16);
                          NOLVA_FUZZ_MEMBER(I32);
                          NOLVA_FUZZ_MEMBER(I64);
                          NOLVA_FUZZ_MEMBER(U16);
                          NOLVA_FUZZ_MEMBER(U32);
                          NOLVA_FUZZ_MEMBER(U64);
                          NOLVA_FUZZ_MEMBER(F);
                          NOLVA_FUZZ_MEMBER(D);
                          NOLVA_FUZZ_MEMBER(Byte);
                          NOLVA_FUZZ_MEMBER(ByteMode);
                          NOLVA_FUZZ_MEMBER(Mode);
                          NOLVA_FUZZ_MEMBER(S);
                          NOLVA_FUZZ_MEMBER(N);
                          NOLVA_FUZZ_MEMBER(T);
                          NOLVA_FUZZ_MEMBER(I8s);
                          NOLVA_FUZZ_MEMBER(I16s);
                          NOLVA_FUZZ_MEMBER(I32s);
                          NOLVA_FUZZ_MEMBER(I64s);
                          NOLVA_FUZZ_MEMBER(U8s);
                          NOLVA_FUZZ_MEMBER(U16s);
                          NOLVA_FUZZ_MEMBER(U32s);
                          NOLVA_FUZZ_MEMBER(U64s);
                          NOLVA_FUZZ_MEMBER(Fs);
                          NOLVA_FUZZ_MEMBER(Ds);
                          NOLVA_FUZZ_MEMBER(Bs);
                          NOLVA_FUZZ_MEMBER(Ss);
                          NOLVA_FUZZ_MEMBER(Ns);
                          NOLVA_FUZZ_MEMBER(Ts);
                          NOLVA_FUZZ_MEMBER(Inner);
                      })

#undef NOLVA_FUZZ_MEMBER

namespace nolva::fuzz
{
namespace
{

using namespace nolva::net::object;
using nolva::platform::engine::MakeProperty;

// At most this many objects of one input are fed, so that a long input of tiny objects stays quick.
constexpr int kMaxObjects = 16;

// The converter is made from the raw pointer of Property, whose address stays the same when the
// vector moves its elements. Members are destroyed in reverse order, so Converter goes before the
// property it was made for.
struct FParameter
{
    std::unique_ptr<FProperty> Property;
    std::shared_ptr<FNolvaRpcArgumentConverter> Converter;
};

// The fold over the comma operator appends one entry per type, in the order listed. The unique_ptr
// takes over the new property, and Converter stays null until MakeParameters fills it.
template <class... T>
void AddParameters(std::vector<FParameter>& Parameters)
{
    (Parameters.push_back(FParameter{
         std::unique_ptr<FProperty>(MakeProperty<T>(FFieldVariant(), FName(u"P"), CPF_Parm)), nullptr}),
     ...);
}

// Adds ten map types for one key type; the calls with int32 and FString make twenty.
template <class K>
void AddMapParameters(std::vector<FParameter>& Parameters)
{
    AddParameters<TMap<K, bool>, TMap<K, uint8>, TMap<K, int32>, TMap<K, float>, TMap<K, double>,
                  TMap<K, FString>, TMap<K, FVector>, TMap<K, FVector3f>, TMap<K, FRotator>,
                  TMap<K, FRotator3f>>(Parameters);
}

// Every parameter type that has a converter.
std::vector<FParameter> MakeParameters()
{
    std::vector<FParameter> Parameters;
    AddParameters<bool, uint8, int32, float, double, FString, FText, FVector, FVector3f, FRotator, FRotator3f,
                  FTransform, FTransform3f, FQuat, FQuat4f, FNolvaRpcContext>(Parameters);
    // The network id names its property class, FStructProperty, outright instead of leaving the
    // choice to MakeProperty as the other types do.
    Parameters.push_back(
        FParameter{std::unique_ptr<FProperty>(
                       nolva::platform::engine::NewTypedProperty<FStructProperty, FNolvaNetworkId>(
                           FFieldVariant(), FName(u"Id"), CPF_Parm)),
                   nullptr});
    AddParameters<TArray<bool>, TArray<uint8>, TArray<int32>, TArray<float>, TArray<double>, TArray<FString>,
                  TArray<FText>, TArray<FVector>, TArray<FVector3f>, TArray<FRotator>, TArray<FRotator3f>,
                  TArray<FQuat>, TArray<FQuat4f>, TArray<FTransform>, TArray<FTransform3f>>(Parameters);
    AddParameters<TSet<uint8>, TSet<int32>, TSet<float>, TSet<double>, TSet<FString>, TSet<FVector>,
                  TSet<FVector3f>, TSet<FQuat>, TSet<FQuat4f>>(Parameters);
    AddMapParameters<int32>(Parameters);
    AddMapParameters<FString>(Parameters);
    // One pass after all the lists gives every entry its converter, so a type added above needs no
    // other change here.
    for (FParameter& Parameter : Parameters)
    {
        Parameter.Converter = FNolvaRpcArgumentConverter::CreateForParameter(Parameter.Property.get());
        // A listed type without a converter stops the run during setup, which lets Feed use each
        // converter without a null check.
        if (Parameter.Converter == nullptr)
        {
            std::abort();
        }
    }
    return Parameters;
}

struct FWorld
{
    USyncFuzzObject* Object = nullptr;
    std::shared_ptr<nolva::client::ingame::sync::ManualSyncGroup> Group;
    std::vector<FParameter> Parameters;
};

// The static is filled on the first call and shared by all later inputs. It is never deleted, but
// the static pointer keeps it reachable, so a leak checker does not report it.
FWorld& World()
{
    static FWorld* Instance = []
    {
        // A null-level logger: the warnings of rejected input would only slow the run down.
        net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
        // The returned manager is dropped; the call is made for its effect, before the class
        // registrations that follow.
        net::serialization::SerializationManager::GetInstance();
        BuildEngineValueClasses();
        // The call context arrives only from the kit's own dispatch; registered here so it can be read.
        MetaClassT<nolva::client::ingame::rpc::RpcContext>::GetInstance();
        auto* Made = new FWorld;
        Made->Object = NewObject<USyncFuzzObject>();
        // The garbage collector does not see the plain pointer in FWorld, so without the root flag
        // it could collect the object while the sync properties still refer to it.
        Made->Object->AddToRoot();
        Made->Group = std::make_shared<nolva::client::ingame::sync::ManualSyncGroup>();
        // Goes by the registered properties, not the C++ fields: Flags counts as bLow and bHigh,
        // and a new field is fed only once it is registered above.
        for (TFieldIterator<FProperty> It(USyncFuzzObject::StaticClass()); It; ++It)
        {
            UESyncPropertyUtils::AddUESyncProperty(*It, Made->Object, Made->Group);
        }
        Made->Parameters = MakeParameters();
        return Made;
    }();
    return *Instance;
}

bool IsText(const Object& Value)
{
    const std::int32_t Id = Value.GetMetaClass()->GetClassId();
    return Id == StringObject::kClassId || Id == CharObject::kClassId;
}

// What a property gives back reads back the same, text aside (a name keeps the first spelling the table saw).
void CheckReadsBack(nolva::client::ingame::sync::SyncProperty& Property)
{
    // The yardstick is what the property holds now, not the value fed. A property may convert or
    // refuse a fed value, but it must take back its own.
    const ObjectPtr Before = Property.GetValue();
    if (Before == nullptr)
    {
        std::abort();
    }
    Property.SetValue(Before);
    const ObjectPtr After = Property.GetValue();
    // Beyond catching a changed type, this makes the static_cast below valid: once Before is known
    // to be a vector, After is one too.
    if (After == nullptr || After->GetMetaClass() != Before->GetMetaClass())
    {
        std::abort();
    }
    const auto* Elements = dynamic_cast<const ObjectVectorObject*>(Before.get());
    if (Elements == nullptr)
    {
        // Text still had to come back non-null and with the same class; only its content is
        // exempt.
        if (!IsText(*Before) && Before->Compare(*After) != 0)
        {
            std::abort();
        }
        return;
    }
    const auto& Again = static_cast<const ObjectVectorObject&>(*After).m_value;
    // Equal sizes let the loop use one index for both vectors, and they are required of text
    // elements as well.
    if (Again.size() != Elements->m_value.size())
    {
        std::abort();
    }
    for (size_t I = 0; I < Again.size(); ++I)
    {
        // Elements are compared in order: [1, 2] read back as [1, 3] aborts at index 1.
        if (!IsText(*Again[I]) && Again[I]->Compare(*Elements->m_value[I]) != 0)
        {
            std::abort();
        }
    }
}

// Hands the same shared value to every property and converter without filtering by type, so each
// one also meets values that do not fit it.
void Feed(const ObjectPtr& Value)
{
    FWorld& W = World();
    for (const auto& Property : W.Group->GetProperties())
    {
        Property->SetValue(Value);
        CheckReadsBack(*Property);
    }
    for (const FParameter& Parameter : W.Parameters)
    {
        const FProperty& Property = *Parameter.Property;
        // Rounds the size up to whole max_align_t units, which also gives the block their
        // alignment. With 16-byte units, a property of 24 bytes gets (24 + 15) / 16 = 2 units, or
        // 32 bytes.
        std::vector<std::max_align_t> Block(
            (static_cast<size_t>(Property.GetSize()) + sizeof(std::max_align_t) - 1) /
            sizeof(std::max_align_t));
        // Convert needs a constructed value to write into, such as an empty string or array.
        // DestroyValue must follow, because the vector frees only the raw block and not what the
        // value itself allocated.
        Property.InitializeValue(Block.data());
        Parameter.Converter->Convert(Value, Block.data());
        Property.DestroyValue(Block.data());
    }
}

// One decoder serves the whole input, so each read starts where the last one ended.
void Run(const std::uint8_t* Data, std::size_t Size)
{
    // Before the first read: the engine value classes must be registered by then.
    World();
    // The extra byte keeps the requested capacity above zero for an empty input.
    net::stream::MemoryStream Stream(Size + 1);
    Stream.Write(reinterpret_cast<const char*>(Data), Size);
    net::io::msgpack::MessagePackDecoder Decoder;
    Decoder.SetStream(&Stream);
    // The array element reports go to a capture, not to standard error.
    nolva::platform::engine::FLogCapture Log;
    // Ends at the sixteenth object or when the bytes run out; anything after the sixteenth is left
    // unread.
    for (int Read = 0; Read < kMaxObjects && Decoder.Remaining() != 0; ++Read)
    {
        ObjectPtr Value;
        // Asking for the base class Object lets the input choose the concrete class. After a
        // failed read the start of the next object is unknown, so the rest is dropped.
        if (!net::serialization::DeserializeShared(Decoder, MetaClassT<Object>::GetInstance(), Value))
        {
            return;
        }
        Feed(Value);
        // Both elements point to the same object. When Value is itself a vector, this feeds a
        // vector of vectors.
        Feed(std::make_shared<ObjectVectorObject>(ObjectVector{Value, Value}));
    }
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Findings end the process through abort or a sanitizer, so the return value carries none of
    // them.
    nolva::fuzz::Run(data, size);
    return 0;
}
