// libFuzzer target of the engine value wrappers: reads one object from arbitrary bytes with every value
// wrapper class registered. What it reads must write again and read back, and compare antisymmetrically
// with its copy, since object maps key by that comparison.
#include "Values/ComparableWrapperObjectImpl.h"

#include "FuzzObjectRead.h"
#include "net/logging/LogManager.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using namespace nolva::net::object;
using ObjectPtr = std::shared_ptr<Object>;
using uint8 = unsigned char;

template <class X, int Id>
void Register()
{
    (void)MetaClassT<ComparableWrapperObjectImpl<X, Id>>::GetInstance();
}

bool Setup()
{
    // A null-level logger: the warnings of rejected input would only slow the run down.
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    net::serialization::SerializationManager::GetInstance();
    Register<FVector3f, -30>();
    Register<FRotator3f, -31>();
    Register<FString, -33>();
    Register<FVector, -36>();
    Register<FRotator, -37>();
    Register<TArray<bool>, -40>();
    Register<TArray<uint8>, -41>();
    Register<TArray<int>, -42>();
    Register<TArray<float>, -43>();
    Register<TArray<FVector3f>, -44>();
    Register<TArray<FRotator3f>, -45>();
    Register<TArray<ObjectPtr>, -46>();
    Register<TArray<FString>, -47>();
    Register<TArray<FQuat4f>, -48>();
    Register<TSet<uint8>, -50>();
    Register<TSet<int>, -51>();
    Register<TSet<float>, -52>();
    Register<TSet<FVector3f>, -53>();
    Register<TSet<FString>, -54>();
    Register<TSet<FVector>, -55>();
    Register<TMap<int, bool>, -60>();
    Register<TMap<int, uint8>, -61>();
    Register<TMap<int, int>, -62>();
    Register<TMap<int, float>, -63>();
    Register<TMap<int, FVector3f>, -64>();
    Register<TMap<int, FRotator3f>, -65>();
    Register<TMap<int, ObjectPtr>, -66>();
    Register<TMap<int, FString>, -67>();
    Register<TMap<int, FVector>, -68>();
    Register<TMap<int, FRotator>, -69>();
    Register<TMap<FString, bool>, -70>();
    Register<TMap<FString, uint8>, -71>();
    Register<TMap<FString, int>, -72>();
    Register<TMap<FString, float>, -73>();
    Register<TMap<FString, FVector3f>, -74>();
    Register<TMap<FString, FRotator3f>, -75>();
    Register<TMap<FString, ObjectPtr>, -76>();
    Register<TMap<FString, FString>, -77>();
    Register<TMap<FString, FVector>, -78>();
    Register<TMap<FString, FRotator>, -79>();
    Register<TArray<FVector>, -81>();
    Register<TArray<FRotator>, -82>();
    Register<TArray<FQuat>, -83>();
    Register<FNolvaNetworkId, -90>();
    return true;
}

int Sign(std::int32_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

void ReadOne(const std::uint8_t* data, std::size_t size)
{
    bool ok = false;
    std::unique_ptr<Object> object(ReadObject(data, size, ok));
    if (!ok || object == nullptr)
    {
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!WriteObject(*object, bytes))
    {
        std::abort();
    }
    bool again = false;
    std::unique_ptr<Object> copy(ReadObject(bytes.data(), bytes.size(), again));
    if (!again || copy == nullptr)
    {
        std::abort();
    }
    if (object->Compare(*object) != 0 || Sign(object->Compare(*copy)) != -Sign(copy->Compare(*object)))
    {
        std::abort();
    }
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
