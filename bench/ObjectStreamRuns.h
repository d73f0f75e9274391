// The measured loops the object-stream benchmarks share: one object written by our stream, the same values
// packed by msgpack-c, and one object read back, each counting allocations and bytes per message. Includes
// the allocation counter, so it too belongs to exactly one source of a program.
#pragma once

#include "AllocationCounter.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace nolva::bench
{

// The bytes of one object; aborts when the writer fails, since nothing after it would mean anything.
inline std::vector<char> EncodeObject(const net::object::Object& object)
{
    net::stream::MemoryStream stream(2048);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    if (!net::serialization::Serialize(encoder, object.GetMetaClass(), &object))
    {
        std::fprintf(stderr, "encoding failed\n");
        std::abort();
    }
    std::vector<char> bytes(stream.Available());
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

// Our writer into a memory stream of the given starting capacity, cleared for each message.
inline void RunEncode(benchmark::State& state, const net::object::Object& object, std::size_t capacity)
{
    net::stream::MemoryStream stream(capacity);
    std::size_t bytes = 0;
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        stream.Clear();
        net::io::msgpack::MessagePackEncoder encoder;
        encoder.SetStream(&stream);
        benchmark::DoNotOptimize(net::serialization::Serialize(encoder, object.GetMetaClass(), &object));
        bytes = stream.Available();
    }
    SetCounters(state, g_allocations.load() - before, bytes);
}

// msgpack-c packing the same values into a buffer of the given starting capacity.
inline void RunPack(benchmark::State& state, const std::function<void(msgpack::sbuffer&)>& pack,
                    std::size_t capacity)
{
    msgpack::sbuffer buffer(capacity);
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        buffer.clear();
        pack(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    SetCounters(state, g_allocations.load() - before, buffer.size());
}

// Reads the object's bytes back as any object: raw (owned by the caller) or shared, as the channels hold
// what they read.
enum class ReadAs
{
    kRaw,
    kShared,
};

inline void RunDecode(benchmark::State& state, const net::object::Object& written, ReadAs readAs)
{
    using net::object::MetaClassT;
    using net::object::Object;
    const std::vector<char> bytes = EncodeObject(written);
    net::stream::MemoryStream stream(bytes.size());
    stream.Write(bytes.data(), bytes.size());
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        stream.SetReadPosition(0);
        net::io::msgpack::MessagePackDecoder decoder;
        decoder.SetStream(&stream);
        bool ok = false;
        if (readAs == ReadAs::kRaw)
        {
            Object* object = nullptr;
            ok = net::serialization::Deserialize(decoder, MetaClassT<Object>::GetInstance(), object);
            benchmark::DoNotOptimize(object);
            delete object;
        }
        else
        {
            std::shared_ptr<Object> object;
            ok = net::serialization::SerializationManager::GetInstance()->ReadSharedObject(
                     decoder, MetaClassT<Object>::GetInstance(), object) &&
                 object != nullptr;
            benchmark::DoNotOptimize(object.get());
        }
        if (!ok)
        {
            state.SkipWithError("decoding failed");
            break;
        }
    }
    SetCounters(state, g_allocations.load() - before, bytes.size());
}

} // namespace nolva::bench
