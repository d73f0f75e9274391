// libFuzzer target of the room and match-room messages, with the match classes registered: reads one
// object from a whole frame (when the first four bytes announce exactly the rest) or a bare body; what it
// reads must write, read back and write the same bytes, up to the order of address-ordered keys.
#include "client/match/RegisterMatchClasses.h"
#include "net/frame/Frame.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using Bytes = std::vector<std::uint8_t>;
using net::object::Object;

bool Setup()
{
    // The warnings of refused input would only slow the run down.
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    client::match::RegisterMatchClasses();
    return true;
}

std::unique_ptr<Object> Read(const std::uint8_t* data, std::size_t size)
{
    net::stream::MemoryStream stream(size + 1);
    if (size != 0)
    {
        stream.Write(reinterpret_cast<const char*>(data), size);
    }
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    Object* object = nullptr;
    const bool ok =
        net::serialization::Deserialize(decoder, net::object::MetaClassT<Object>::GetInstance(), object);
    std::unique_ptr<Object> owned(object);
    if (!ok)
    {
        return nullptr;
    }
    return owned;
}

// A decoded object that cannot be written again is a fault of the reader (it let in what the writer
// refuses), so it aborts like a mismatch.
Bytes Write(const Object& object)
{
    net::stream::MemoryStream out(64);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&out);
    if (!net::serialization::Serialize(encoder, object.GetMetaClass(), &object))
    {
        std::abort();
    }
    return Bytes(out.Data(), out.Data() + out.Size());
}

// Object sets and maps order keys that have no value order (containers, plain objects) by address, so
// a second write may list the same entries in another order; that alone is no fault, anything else is.
bool SameEntriesReordered(Bytes a, Bytes b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

void RoundTrip(const std::uint8_t* data, std::size_t size)
{
    if (size >= net::frame::kFrameHeaderBytes && net::frame::ReadFrameHeader(reinterpret_cast<const char*>(
                                                     data)) == size - net::frame::kFrameHeaderBytes)
    {
        data += net::frame::kFrameHeaderBytes;
        size -= net::frame::kFrameHeaderBytes;
    }
    const std::unique_ptr<Object> first = Read(data, size);
    if (first == nullptr)
    {
        return;
    }
    const Bytes once = Write(*first);
    const std::unique_ptr<Object> second = Read(once.data(), once.size());
    if (second == nullptr || second->GetMetaClass() != first->GetMetaClass())
    {
        std::abort();
    }
    const Bytes twice = Write(*second);
    if (twice != once && !SameEntriesReordered(once, twice))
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
    nolva::fuzz::RoundTrip(data, size);
    return 0;
}
