/*
 * Deep-copies a record by encoding it as MessagePack into a memory stream and decoding the same
 * bytes under the record's own metaclass.
 */
#include "devserver/store/RecordCopy.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClass.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

namespace nolva::devserver::store
{

std::shared_ptr<net::object::Object> CopyRecord(const net::object::Object& record)
{
    std::size_t encodedBytes = 0;
    return CopyRecord(record, encodedBytes);
}

std::shared_ptr<net::object::Object> CopyRecord(const net::object::Object& record, std::size_t& encodedBytes)
{
    const net::object::MetaClass* metaClass = record.GetMetaClass();
    net::stream::MemoryStream stream(256);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    if (!net::serialization::Serialize(encoder, metaClass, &record))
    {
        return nullptr;
    }
    // Set once encoding succeeds, so a failed decode still leaves the size behind, while a failed
    // encode leaves the caller's value untouched.
    encodedBytes = stream.Size();
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    net::object::Object* read = nullptr;
    const bool ok = net::serialization::Deserialize(decoder, metaClass, read);
    // Takes ownership before the checks, so an object left by a failed read is freed on the early
    // return.
    std::shared_ptr<net::object::Object> copy(read);
    // Leftover bytes mean the read did not consume all that was written, so the copy is refused.
    if (!ok || copy == nullptr || copy->GetMetaClass() != metaClass || stream.Available() != 0)
    {
        return nullptr;
    }
    return copy;
}

} // namespace nolva::devserver::store
