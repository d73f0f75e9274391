// libFuzzer target of the room and match-room messages: reads one object from arbitrary bytes (a whole
// frame when the first four bytes announce exactly the rest, else a bare body), with the match classes
// registered as a room client has them. What it reads must write, read back and write the same bytes.
#include "client/match/RegisterMatchClasses.h"
#include "net/frame/Frame.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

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

void RoundTrip(const std::uint8_t* data, std::size_t size)
{
    if (size >= net::frame::kFrameHeaderBytes &&
        net::frame::ReadFrameHeader(reinterpret_cast<const char*>(data)) ==
            size - net::frame::kFrameHeaderBytes)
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
    if (Write(*second) != once)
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
