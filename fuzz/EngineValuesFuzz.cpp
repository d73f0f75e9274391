// libFuzzer target of the engine value wrappers: reads one object from arbitrary bytes with every value
// wrapper and wire object class registered. What it reads must write again and read back, and compare
// antisymmetrically with its copy, since object maps key by that comparison.
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/EngineValueClasses.h"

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

bool Setup()
{
    // A null-level logger: the warnings of rejected input would only slow the run down.
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    net::serialization::SerializationManager::GetInstance();
    // The 52 classes a peer may name, as the network start-up builds them.
    BuildEngineValueClasses();
    return true;
}

int Sign(std::int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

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
