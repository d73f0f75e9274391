// What filling a record from a kit model does to each kind of field: keys cut to their low 32 bits, UTF-8
// text decoded, an absent string object read as empty text.
#pragma once

#include "CoreMinimal.h"
#include "NolvaUtf8.h"
#include "net/object/WrapperObjectImpl.h"

#include <memory>
#include <string>

namespace NolvaRecordFill
{

inline int32 LowBits(long long Key) { return static_cast<int32>(static_cast<uint32>(Key)); }

using ::FromUtf8;

inline FString FromUtf8(const std::shared_ptr<nolva::net::object::StringObject>& Text)
{
    return Text ? ::FromUtf8(Text->m_value) : FString();
}

// The eight numeric keys (double to float) and the text key a room search selects on.
template <class Model, class Record>
void FillSearchKeys(const Model& From, Record& To)
{
    To.Key1 = static_cast<float>(From.m_key1);
    To.Key2 = static_cast<float>(From.m_key2);
    To.Key3 = static_cast<float>(From.m_key3);
    To.Key4 = static_cast<float>(From.m_key4);
    To.Key5 = static_cast<float>(From.m_key5);
    To.Key6 = static_cast<float>(From.m_key6);
    To.Key7 = static_cast<float>(From.m_key7);
    To.Key8 = static_cast<float>(From.m_key8);
    To.StringKey = FromUtf8(From.m_stringKey);
}

} // namespace NolvaRecordFill
