// One value of a network object that travels in its property maps: the engine side implements it over a
// field of its own, and sync groups read and write it through this interface.
#pragma once

#include "net/object/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::ingame::sync
{

// Game thread only.
class SyncProperty
{
public:
    virtual ~SyncProperty() = default;
    // The own key; 0 means the key is the id of GetName.
    virtual std::int32_t GetId() const = 0;
    // UTF-8.
    virtual std::string GetName() const = 0;
    // May be null: it then travels as nil.
    virtual std::shared_ptr<net::object::Object> GetValue() const = 0;
    // Never given null by the groups.
    virtual void SetValue(std::shared_ptr<net::object::Object> value) = 0;
};

} // namespace nolva::client::ingame::sync
