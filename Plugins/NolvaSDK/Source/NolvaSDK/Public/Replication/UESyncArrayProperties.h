// Array sync properties: an engine TArray of numbers, bools, strings, texts or names travels as one kit
// vector object (class id -17) of element objects in index order. A received vector sets the array's length
// and writes each element it can read; an element of another kind is reported and left as it was.
#pragma once

#include "CoreMinimal.h"
#include "Replication/UESyncValueKinds.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/sync/SyncProperty.h"
#include "net/object/SuperFastHash.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace nolva::plugin::replication
{
// "Failed to convert value at index %i in: %s" as an engine error.
void ReportArrayElementFailure(int32 Index, const std::string& ArrayName);
} // namespace nolva::plugin::replication

// E: the engine element type; K: the kit value type it travels as.
template <class E, class K>
class UESyncArrayProperty : public nolva::client::ingame::sync::SyncProperty
{
public:
    using ElementType = E;

    // InArray lies in InOwner's memory and is reached only while InOwner lives.
    UESyncArrayProperty(const UObject* InOwner, TArray<E>* InArray, std::string InName)
        : Array(InArray), Name(std::move(InName)), Owner(InOwner), Id(nolva::net::object::SuperFastHash(Name))
    {
    }

    std::int32_t GetId() const override { return Id; }
    std::string GetName() const override { return Name; }

    // A new vector and new elements at every call (the kit compares vectors by element identity, so a
    // non-empty array goes out with every update of its group). With the owner gone: the last value given,
    // which then compares equal and is not sent again; null when there was none.
    std::shared_ptr<nolva::net::object::Object> GetValue() const override
    {
        if (!Owner.IsValid())
        {
            return Last;
        }
        nolva::net::object::ObjectVector Elements;
        Elements.reserve(static_cast<size_t>(Array->Num()));
        for (const E& Element : *Array)
        {
            Elements.push_back(nolva::net::object::MakeSyncValue<K>(ToKitElement(Element)));
        }
        Last = std::make_shared<nolva::net::object::ObjectVectorObject>(std::move(Elements));
        return Last;
    }

    void SetValue(std::shared_ptr<nolva::net::object::Object> Value) override
    {
        const auto* Received =
            dynamic_cast<const nolva::net::object::WrapperObjectT<nolva::net::object::ObjectVector>*>(
                Value.get());
        if (Received == nullptr || !Owner.IsValid())
        {
            return;
        }
        // A copy: the elements stay alive whatever the writes below do.
        const nolva::net::object::ObjectVector Elements = Received->m_value;
        if (Elements.size() > static_cast<size_t>(std::numeric_limits<int32>::max()))
        {
            return;
        }
        const int32 Count = static_cast<int32>(Elements.size());
        Array->SetNum(Count);
        for (int32 Index = Count - 1; Index >= 0; --Index)
        {
            K Element{};
            if (nolva::net::object::TryGetValue(Elements[static_cast<size_t>(Index)], Element))
            {
                (*Array)[Index] = FromKitElement(Element);
            }
            else
            {
                nolva::plugin::replication::ReportArrayElementFailure(Index, Name);
            }
        }
    }

    virtual K ToKitElement(const E& Element) const = 0;
    virtual E FromKitElement(const K& Element) const = 0;

private:
    TArray<E>* Array;
    std::string Name;
    TWeakObjectPtr<UObject> Owner;
    std::int32_t Id;
    mutable std::shared_ptr<nolva::net::object::Object> Last;
};

// Numbers and bools travel as they are, each as the kit type of its width.
template <class E, class K = E>
class UESyncNumberArrayProperty final : public UESyncArrayProperty<E, K>
{
public:
    using UESyncArrayProperty<E, K>::UESyncArrayProperty;
    K ToKitElement(const E& Element) const override { return static_cast<K>(Element); }
    E FromKitElement(const K& Element) const override { return static_cast<E>(Element); }
};

class UESyncStringArrayProperty final : public UESyncArrayProperty<FString, std::string>
{
public:
    using UESyncArrayProperty::UESyncArrayProperty;
    std::string ToKitElement(const FString& Element) const override;
    FString FromKitElement(const std::string& Element) const override;
};

// A text travels as its display string and comes back as a text made from it.
class UESyncTextArrayProperty final : public UESyncArrayProperty<FText, std::string>
{
public:
    using UESyncArrayProperty::UESyncArrayProperty;
    std::string ToKitElement(const FText& Element) const override;
    FText FromKitElement(const std::string& Element) const override;
};

// A received name is added to the name table when new.
class UESyncNameArrayProperty final : public UESyncArrayProperty<FName, std::string>
{
public:
    using UESyncArrayProperty::UESyncArrayProperty;
    std::string ToKitElement(const FName& Element) const override;
    FName FromKitElement(const std::string& Element) const override;
};
