// The permission kinds of remote procedures: who may make a call and who may receive it.
#pragma once

#include <cstdint>

namespace nolva::client::ingame::rpc::permission
{

// Any other value refuses everything.
enum RpcPermission : std::int32_t
{
    Anyone = 0,
    ToRoomOwner = 1,
    FromRoomOwner = 2,
    ToObjectOwner = 3,
    FromObjectOwner = 4,
};

} // namespace nolva::client::ingame::rpc::permission
