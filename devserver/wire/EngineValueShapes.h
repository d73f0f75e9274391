// The wire shapes of the plugin's engine value objects, which the devserver does not link: per fixed class
// id, the property count its header carries and the MessagePack values that follow, since that count
// names properties, not values (-36 is three doubles under a count of 1, -38 ten under 6).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nolva::devserver
{

// One MessagePack value of an engine value, by what the plugin's readers accept in its place.
enum class ShapeSlot : std::uint8_t
{
    kFloat,      // float 32 or float 64
    kInteger,    // any integer form
    kBool,       // true or false
    kString,     // a str, or nil (read as the empty string)
    kObject,     // any one value of the object stream: an object, nil, or a plain value read as an object
    kWireObject, // an object of exactly the row's element class (no nil: elements are held by value)
};

enum class ShapeKind : std::uint8_t
{
    kFlat,  // the slots follow the header's count directly, in wire order
    kArray, // an array header, then per element the slots (arrays and sets)
    kMap,   // a map header, then per pair the key slot and the slots
};

struct EngineValueShape
{
    static constexpr std::size_t kMaxSlots = 10;

    std::int32_t classId = 0;
    // The class as the plugin names its value ("TArray<FVector>", "FTransformObject"), for tests and logs.
    const char* name = "";
    ShapeKind kind = ShapeKind::kFlat;
    // The count the object's array header must carry.
    std::uint8_t propertyCount = 1;
    ShapeSlot slots[kMaxSlots] = {};
    std::uint8_t slotCount = 0;
    // kMap only.
    ShapeSlot key = ShapeSlot::kInteger;
    // kWireObject slots only: the element class.
    std::int32_t elementClassId = 0;
};

// All rows, one per engine value class with a fixed id.
std::span<const EngineValueShape> EngineValueShapes();
// The row of a class id, or null when the id names no engine value class.
const EngineValueShape* FindEngineValueShape(std::int32_t classId);

} // namespace nolva::devserver
