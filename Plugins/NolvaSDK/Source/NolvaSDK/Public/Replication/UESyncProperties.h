// The sync properties over reflected engine properties: one value of an engine object that a kit sync group
// reads for replica updates and writes when the owner's values arrive. A property is named after the object's
// class and the property ("BP_Avatar_C.Health"; struct members add one name per level) and keyed by the hash
// of that name, so members running the same content agree on every key.
//
// Ownership: a sync property keeps its engine object only weakly. While the object lives, reads and writes go
// to its memory; once it is gone (garbage or destroyed), a scalar answers its cached value, an array the last
// value it gave, and a received value writes nothing. Game thread only, like the groups that call them.
#pragma once

#include "CoreMinimal.h"
#include "Replication/UESyncValueKinds.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/sync/SyncProperty.h"
#include "net/object/SuperFastHash.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// A value of type T (the value kinds of UESyncValueKinds.h) with a typed view of it.
template <class T>
class UESyncTypedProperty : public nolva::client::ingame::sync::SyncProperty
{
public:
    std::shared_ptr<nolva::net::object::Object> GetValue() const override
    {
        return nolva::net::object::MakeSyncValue<T>(Get());
    }
    // A value of another kind is ignored: nothing changes.
    void SetValue(std::shared_ptr<nolva::net::object::Object> Value) override
    {
        T Received{};
        if (nolva::net::object::TryGetValue(Value, Received))
        {
            Set(Received);
        }
    }

    // The cached value; its address stays the same for the property's whole life.
    virtual const T& Get() const = 0;
    virtual void Set(const T& Value) = 0;
};

// One scalar engine value read and written through a getter and a setter over the object's memory. The cache
// holds the last value read (at construction and by each GetValue) or set; the engine is read only while the
// owner lives.
template <class T>
class UESyncScalarProperty final : public UESyncTypedProperty<T>
{
public:
    using FGetter = std::function<T()>;
    using FSetter = std::function<void(const T&)>;

    // Owner: the object whose memory the getter and setter reach; null makes a property that never touches
    // the engine and holds T's default.
    UESyncScalarProperty(const UObject* InOwner, FGetter InGetter, FSetter InSetter, std::string InName)
        : Setter(std::move(InSetter)), Getter(std::move(InGetter)), Name(std::move(InName)), Owner(InOwner),
          Id(nolva::net::object::SuperFastHash(Name))
    {
        if (Owner.IsValid())
        {
            Cached = Getter();
        }
    }

    // The hash of the name; the name never changes, so it is computed once.
    std::int32_t GetId() const override { return Id; }
    std::string GetName() const override { return Name; }
    std::shared_ptr<nolva::net::object::Object> GetValue() const override
    {
        if (Owner.IsValid())
        {
            Cached = Getter();
        }
        return nolva::net::object::MakeSyncValue<T>(Cached);
    }
    const T& Get() const override { return Cached; }
    // With the owner gone, nothing is written, the cache included.
    void Set(const T& Value) override
    {
        if (!Owner.IsValid())
        {
            return;
        }
        Cached = Value;
        Setter(Cached);
    }

private:
    FSetter Setter;
    FGetter Getter;
    mutable T Cached{};
    std::string Name;
    TWeakObjectPtr<UObject> Owner;
    std::int32_t Id;
};
