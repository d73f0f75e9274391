// Abstract base of the room models that a room server keeps: rooms travel as objects of their concrete
// classes, which name themselves in the object header; this class only marks them as rooms.
#pragma once

#include "client/core/model/Model.h"

namespace nolva::client::room::model
{

class Room : public core::model::Model
{
    NOLVA_OBJECT(Room)
};

} // namespace nolva::client::room::model
