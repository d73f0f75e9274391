// Orders shared object pointers by Object::Compare: the ordering of the object set and map wrappers.
#pragma once

#include "net/object/Object.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace nolva::net::object
{

struct PointerValueComparator
{
    // Both must be non-null.
    bool operator()(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) const
    {
        return a->Compare(*b) < 0;
    }
};

using ObjectPtr = std::shared_ptr<Object>;
using ObjectVector = std::vector<ObjectPtr>;
using ObjectList = std::list<ObjectPtr>;
using ObjectSet = std::set<ObjectPtr, PointerValueComparator>;
using ObjectMap = std::map<ObjectPtr, ObjectPtr, PointerValueComparator>;
using ByteArray = std::vector<unsigned char>;

} // namespace nolva::net::object
