// What the records' registrations share: every field Blueprint-read-only, the search keys in one run, and
// the property map, whose own struct is registered with the property-map functions.
#pragma once

#include "Records/NolvaPropertyMap.h"
#include "nolva/platform/engine/Reflection.h"

inline constexpr EPropertyFlags NolvaRecordField = CPF_BlueprintVisible | CPF_BlueprintReadOnly;

template <class Record, class Builder>
void AddSearchKeyProperties(Builder& S)
{
    S.Property(TEXT("Key1"), &Record::Key1, NolvaRecordField);
    S.Property(TEXT("Key2"), &Record::Key2, NolvaRecordField);
    S.Property(TEXT("Key3"), &Record::Key3, NolvaRecordField);
    S.Property(TEXT("Key4"), &Record::Key4, NolvaRecordField);
    S.Property(TEXT("Key5"), &Record::Key5, NolvaRecordField);
    S.Property(TEXT("Key6"), &Record::Key6, NolvaRecordField);
    S.Property(TEXT("Key7"), &Record::Key7, NolvaRecordField);
    S.Property(TEXT("Key8"), &Record::Key8, NolvaRecordField);
    S.Property(TEXT("StringKey"), &Record::StringKey, NolvaRecordField);
}

// A struct field needs the field's struct: Properties is reflected once the property map has one.
template <class Record, class Builder>
void AddPropertiesField(Builder& S)
{
    if constexpr (::nolva::platform::engine::CHasStaticStruct<FNolvaPropertyMap>)
        S.Property(TEXT("Properties"), &Record::Properties, NolvaRecordField);
}
