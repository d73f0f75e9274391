/*
 * Holds one constant table that tells how many MessagePack values follow the header of each engine
 * value class, and of what type. Small builder functions, one per wire layout, all pass through
 * Row, so the table is computed at compile time and is read-only afterwards. Callers either walk
 * all the rows or look one up by class id; both hand out views into the same static storage, which
 * stay valid for the life of the program.
 */
#include "devserver/wire/EngineValueShapes.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace nolva::devserver
{

namespace
{

// One-letter names keep the rows of the table readable. kWireObject has none because only
// WireArray uses it.
constexpr ShapeSlot F = ShapeSlot::kFloat;
constexpr ShapeSlot I = ShapeSlot::kInteger;
constexpr ShapeSlot B = ShapeSlot::kBool;
constexpr ShapeSlot S = ShapeSlot::kString;
constexpr ShapeSlot O = ShapeSlot::kObject;

// The slot count comes from the list itself, so it cannot disagree with the slots filled. More
// than kMaxSlots entries would index past the array, which a constant expression does not allow,
// so such a row fails to compile.
constexpr EngineValueShape Row(std::int32_t id, const char* name, ShapeKind kind, std::uint8_t properties,
                               std::initializer_list<ShapeSlot> slots, ShapeSlot key = I,
                               std::int32_t elementClassId = 0)
{
    EngineValueShape shape;
    shape.classId = id;
    shape.name = name;
    shape.kind = kind;
    shape.propertyCount = properties;
    for (const ShapeSlot slot : slots)
    {
        shape.slots[shape.slotCount++] = slot;
    }
    shape.key = key;
    shape.elementClassId = elementClassId;
    return shape;
}

// A wrapper's one property "m_value" holding a single value.
constexpr EngineValueShape Value(std::int32_t id, const char* name, std::initializer_list<ShapeSlot> slots)
{
    return Row(id, name, ShapeKind::kFlat, 1, slots);
}

// The slots describe one element and repeat for each: under -81 an array of two elements carries
// six floats after its array header, while the property count stays 1.
constexpr EngineValueShape Array(std::int32_t id, const char* name, std::initializer_list<ShapeSlot> element)
{
    return Row(id, name, ShapeKind::kArray, 1, element);
}

// The element class id must name a row of this same table, as -84 does with -38. The integer key
// is passed only to reach the last parameter.
constexpr EngineValueShape WireArray(std::int32_t id, const char* name, std::int32_t elementClassId)
{
    return Row(id, name, ShapeKind::kArray, 1, {ShapeSlot::kWireObject}, I, elementClassId);
}

// Takes the key before the value, as the type names do, while Row wants the value slots first. For
// -79 each pair is one string and then three floats.
constexpr EngineValueShape Map(std::int32_t id, const char* name, ShapeSlot key,
                               std::initializer_list<ShapeSlot> value)
{
    return Row(id, name, ShapeKind::kMap, 1, value, key);
}

// Ids must be unique, since a lookup returns the first match. The rows are not fully sorted (-90
// comes last), so a binary search would not work here.
constexpr std::array kShapes = {
    WireArray(-84, "TArray<FTransformObject>", -38),
    Array(-83, "TArray<FQuat>", {F, F, F, F}),
    Array(-82, "TArray<FRotator>", {F, F, F}),
    Array(-81, "TArray<FVector>", {F, F, F}),
    WireArray(-80, "TArray<FTextObject>", -34),
    Map(-79, "TMap<FString, FRotator>", S, {F, F, F}),
    Map(-78, "TMap<FString, FVector>", S, {F, F, F}),
    Map(-77, "TMap<FString, FString>", S, {S}),
    Map(-76, "TMap<FString, std::shared_ptr<Object>>", S, {O}),
    Map(-75, "TMap<FString, FRotator3f>", S, {F, F, F}),
    Map(-74, "TMap<FString, FVector3f>", S, {F, F, F}),
    Map(-73, "TMap<FString, float>", S, {F}),
    Map(-72, "TMap<FString, int>", S, {I}),
    Map(-71, "TMap<FString, uint8_t>", S, {I}),
    Map(-70, "TMap<FString, bool>", S, {B}),
    Map(-69, "TMap<int, FRotator>", I, {F, F, F}),
    Map(-68, "TMap<int, FVector>", I, {F, F, F}),
    Map(-67, "TMap<int, FString>", I, {S}),
    Map(-66, "TMap<int, std::shared_ptr<Object>>", I, {O}),
    Map(-65, "TMap<int, FRotator3f>", I, {F, F, F}),
    Map(-64, "TMap<int, FVector3f>", I, {F, F, F}),
    Map(-63, "TMap<int, float>", I, {F}),
    Map(-62, "TMap<int, int>", I, {I}),
    Map(-61, "TMap<int, uint8_t>", I, {I}),
    Map(-60, "TMap<int, bool>", I, {B}),
    Array(-55, "TSet<FVector>", {F, F, F}),
    Array(-54, "TSet<FString>", {S}),
    Array(-53, "TSet<FVector3f>", {F, F, F}),
    Array(-52, "TSet<float>", {F}),
    Array(-51, "TSet<int>", {I}),
    Array(-50, "TSet<uint8_t>", {I}),
    WireArray(-49, "TArray<FTransform3fObject>", -32),
    Array(-48, "TArray<FQuat4f>", {F, F, F, F}),
    Array(-47, "TArray<FString>", {S}),
    Array(-46, "TArray<std::shared_ptr<Object>>", {O}),
    Array(-45, "TArray<FRotator3f>", {F, F, F}),
    Array(-44, "TArray<FVector3f>", {F, F, F}),
    Array(-43, "TArray<float>", {F}),
    Array(-42, "TArray<int>", {I}),
    Array(-41, "TArray<uint8_t>", {I}),
    Array(-40, "TArray<bool>", {B}),
    // The wire objects: quaternions W first, transforms rotation, scale, translation (names sorted).
    Row(-39, "FQuatObject", ShapeKind::kFlat, 4, {F, F, F, F}),
    Row(-38, "FTransformObject", ShapeKind::kFlat, 6, {F, F, F, F, F, F, F, F, F, F}),
    Value(-37, "FRotator", {F, F, F}),
    Value(-36, "FVector", {F, F, F}),
    Row(-35, "FQuat4fObject", ShapeKind::kFlat, 4, {F, F, F, F}),
    Row(-34, "FTextObject", ShapeKind::kFlat, 1, {S}),
    Value(-33, "FString", {S}),
    Row(-32, "FTransform3fObject", ShapeKind::kFlat, 6, {F, F, F, F, F, F, F, F, F, F}),
    Value(-31, "FRotator3f", {F, F, F}),
    Value(-30, "FVector3f", {F, F, F}),
    Value(-90, "FNolvaNetworkId", {I}),
};

} // namespace

std::span<const EngineValueShape> EngineValueShapes() { return kShapes; }

// Scans all rows in turn. Ids in a gap of the table, such as -56, give null.
const EngineValueShape* FindEngineValueShape(std::int32_t classId)
{
    const auto* found =
        std::find_if(kShapes.begin(), kShapes.end(),
                     [classId](const EngineValueShape& shape) { return shape.classId == classId; });
    return found != kShapes.end() ? found : nullptr;
}

} // namespace nolva::devserver
