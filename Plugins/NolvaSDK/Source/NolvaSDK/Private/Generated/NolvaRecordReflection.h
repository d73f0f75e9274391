// What the records' registrations share: every field Blueprint-read-only and the search keys in one run.
#pragma once

#include "nolva/platform/engine/Reflection.h"

// Holds the flags and the search-key list that the record registrations share. CPF_Edit is absent,
// so the fields aren't offered for editing in the details panel.
inline constexpr EPropertyFlags NolvaRecordField = CPF_BlueprintVisible | CPF_BlueprintReadOnly;

// Record has to be given explicitly, as in AddSearchKeyProperties<R>(S), because the builder
// argument doesn't reveal it.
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
