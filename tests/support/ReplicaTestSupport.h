// What the replica tests share: the Replica class as a parameter, the values their property maps hold and a
// comparison of user ids by value.
#pragma once

#include "client/core/UID.h"
#include "client/replica/model/Replica.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <memory>
#include <string>

namespace nolva::replica::test
{

using ObjectPtr = std::shared_ptr<net::object::Object>;

inline const net::object::MetaClass* ReplicaClass()
{
    return net::object::MetaClassT<client::replica::model::Replica>::GetInstance();
}
inline ObjectPtr Int32(int value) { return std::make_shared<net::object::Int32Number>(value); }
inline ObjectPtr Text(const std::string& value) { return std::make_shared<net::object::StringObject>(value); }
inline ObjectPtr Bool(bool value) { return std::make_shared<net::object::BoolObject>(value); }

inline bool SameUid(const std::shared_ptr<client::core::UID>& a, const std::shared_ptr<client::core::UID>& b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

} // namespace nolva::replica::test
