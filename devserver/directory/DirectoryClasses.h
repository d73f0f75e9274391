// The model classes of the directory's records, which its two source files share. Internal to the
// devserver.
#pragma once

#include "devserver/directory/DirectoryService.h"
#include "net/object/MetaClassT.h"

namespace nolva::devserver::directory
{

inline const net::object::MetaClass* NodeClass()
{
    return net::object::MetaClassT<DirectoryService::NodeModel>::GetInstance();
}
inline const net::object::MetaClass* NodeRoomClass()
{
    return net::object::MetaClassT<DirectoryService::NodeRoomModel>::GetInstance();
}

} // namespace nolva::devserver::directory
