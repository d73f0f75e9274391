/*
 * Builds frames at the end of a caller's stream, so several can be gathered behind one another. An
 * object is encoded straight into the stream behind a blank header that is filled in afterwards.
 * Ready bytes have a known size, so they are checked first and their header goes in before them.
 */
#include "net/frame/Frame.h"

#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

namespace nolva::net::frame
{

bool AppendEncodedFrame(const object::Object* message, stream::MemoryStream& out)
{
    const object::MetaClass* metaClass =
        message != nullptr ? message->GetMetaClass() : object::MetaClassT<object::Object>::GetInstance();
    const std::size_t start = out.Size();
    // The length is known only once the body is written behind it.
    static constexpr char kPlaceholder[kFrameHeaderBytes] = {0, 0, 0, 0};
    out.Append(kPlaceholder, sizeof kPlaceholder);
    io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&out);
    const bool ok =
        serialization::SerializationManager::GetInstance()->WriteObject(encoder, metaClass, message);
    // With 10 bytes already in the stream and a 5-byte body, start is 10 and the size 19: 19 - 10
    // - 4 = 5, written into bytes 10 to 13.
    const std::size_t body = out.Size() - start - kFrameHeaderBytes;
    if (!ok || !FitsFrame(body))
    {
        // Drops the placeholder and any partly encoded body, but keeps earlier frames.
        out.Resize(start);
        return false;
    }
    WriteFrameHeader(static_cast<std::uint32_t>(body), out.Data() + start);
    return true;
}

bool AppendBodyFrame(std::span<const char> body, stream::MemoryStream& out)
{
    if (body.empty() || !FitsFrame(body.size()))
    {
        return false;
    }
    char header[kFrameHeaderBytes];
    WriteFrameHeader(static_cast<std::uint32_t>(body.size()), header);
    out.Append(header, sizeof header);
    out.Append(body.data(), body.size());
    return true;
}

} // namespace nolva::net::frame
