// Making sync properties from reflected engine properties and adding an object's replicated properties to a
// sync group. Quiet by design: an unsupported property is left out without a message; the only report is an
// array element of the wrong kind (UESyncArrayProperties.h).
//
// Which engine property class becomes which sync property:
//   bool (native or bit-field)                     scalar bool, only its own bit read and written
//   int8, int16, int32, int64, uint16, uint32,     scalar of that number type
//   uint64, float, double
//   byte (also a byte enum)                        scalar char: 200 travels as -56 and arrives as 200
//   enum class                                     scalar long long through the underlying number
//   string, name, text                             scalar std::string in UTF-8
//   array of one of the above except enum class    one array property
//   struct                                         none itself; each member (recursively) its own
//   anything else (maps, sets, object references,  none
//   weak, soft, interface, delegate)
// Only the first element of a fixed-size property is reached.
#pragma once

#include "CoreMinimal.h"
#include "UObject/UnrealType.h"
#include "client/ingame/sync/SyncProperty.h"

#include <memory>
#include <string>

class UESyncPropertyUtils
{
public:
    // The sync property of one property of the object or struct value at Container, named
    // Prefix + "." + the property's name. Owner is the object whose memory holds Container: the property
    // reaches the memory only while Owner lives. Null for a null property or owner, or an unsupported class.
    static std::shared_ptr<nolva::client::ingame::sync::SyncProperty>
    GetUESyncProperty(FProperty* Property, const UObject* Owner, void* Container, const std::string& Prefix);

    // The array property over the TArray of ArrayProperty in Container, under the complete name; null when
    // the element class is not supported.
    static std::shared_ptr<nolva::client::ingame::sync::SyncProperty>
    GetUESyncArrayProperty(FArrayProperty* ArrayProperty, const UObject* Owner, void* Container,
                           std::string Name);

    // Adds the sync properties of one property of Object (prefix: the object's class name) to Group, which
    // holds what it is given (a property added twice is held twice).
    template <class G>
    static void AddUESyncProperty(FProperty* Property, UObject* Object, const std::shared_ptr<G>& Group)
    {
        if (Object != nullptr)
        {
            AddUESyncPropertyInContainer(Property, Object, Object, Group, ClassPrefix(Object));
        }
    }
    // The same for a property with a notify function: when NotifyTarget has a function of that name, each
    // added property's id is registered with it (G::RegisterNotifyFunction(int32, FName, UObject*)).
    template <class G>
    static void AddUESyncProperty(FProperty* Property, UObject* Object, const std::shared_ptr<G>& Group,
                                  FName NotifyFunction, UObject* NotifyTarget)
    {
        if (Object != nullptr)
        {
            AddUESyncPropertyInContainer(Property, Object, Object, Group, ClassPrefix(Object), NotifyFunction,
                                         NotifyTarget);
        }
    }

    template <class G>
    static void AddUESyncPropertyInContainer(FProperty* Property, const UObject* Owner, void* Container,
                                             const std::shared_ptr<G>& Group, const std::string& Prefix)
    {
        if (auto Added = GetUESyncProperty(Property, Owner, Container, Prefix))
        {
            Group->AddProperty(std::move(Added));
        }
        else if (auto* Struct = CastField<FStructProperty>(Property))
        {
            AddUESyncStructMembers(Struct, Owner, Container, Group, Prefix);
        }
    }
    template <class G>
    static void AddUESyncPropertyInContainer(FProperty* Property, const UObject* Owner, void* Container,
                                             const std::shared_ptr<G>& Group, const std::string& Prefix,
                                             FName NotifyFunction, UObject* NotifyTarget)
    {
        if (auto Added = GetUESyncProperty(Property, Owner, Container, Prefix))
        {
            const int32 Id = Added->GetId();
            Group->AddProperty(std::move(Added));
            if (NotifyTarget != nullptr && NotifyTarget->FindFunction(NotifyFunction) != nullptr)
            {
                Group->RegisterNotifyFunction(Id, NotifyFunction, NotifyTarget);
            }
        }
        else if (auto* Struct = CastField<FStructProperty>(Property))
        {
            AddUESyncStructMembers(Struct, Owner, Container, Group, Prefix, NotifyFunction, NotifyTarget);
        }
    }

    // Every member of the struct value (own members first, then the parents', deprecated ones included),
    // whatever its own flags, under Prefix + "." + the struct property's name.
    template <class G>
    static void AddUESyncStructMembers(FStructProperty* StructProperty, const UObject* Owner, void* Container,
                                       const std::shared_ptr<G>& Group, const std::string& Prefix)
    {
        const std::string MemberPrefix = MemberPrefixOf(StructProperty, Prefix);
        void* Value = StructProperty->ContainerPtrToValuePtr<void>(Container);
        for (TFieldIterator<FProperty> It(StructProperty->Struct); It; ++It)
        {
            AddUESyncPropertyInContainer(*It, Owner, Value, Group, MemberPrefix);
        }
    }
    template <class G>
    static void AddUESyncStructMembers(FStructProperty* StructProperty, const UObject* Owner, void* Container,
                                       const std::shared_ptr<G>& Group, const std::string& Prefix,
                                       FName NotifyFunction, UObject* NotifyTarget)
    {
        const std::string MemberPrefix = MemberPrefixOf(StructProperty, Prefix);
        void* Value = StructProperty->ContainerPtrToValuePtr<void>(Container);
        for (TFieldIterator<FProperty> It(StructProperty->Struct); It; ++It)
        {
            AddUESyncPropertyInContainer(*It, Owner, Value, Group, MemberPrefix, NotifyFunction,
                                         NotifyTarget);
        }
    }

    // The UTF-8 name of the object's class.
    static std::string ClassPrefix(const UObject* Object);

private:
    static std::string MemberPrefixOf(const FStructProperty* StructProperty, const std::string& Prefix);
};
