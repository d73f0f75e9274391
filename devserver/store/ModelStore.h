// The development server's generic record store: answers the CRUD requests for any registered model class,
// keeping the records of each class in memory.
#pragma once

#include "net/object/Object.h"

#include <memory>

namespace nolva::devserver::store
{

class ModelStore
{
public:
    // The answer to a CRUD request (its request id copied from the request), or null when the message is
    // not a CRUD request.
    std::shared_ptr<net::object::Object> Handle(const std::shared_ptr<net::object::Object>& request);
};

} // namespace nolva::devserver::store
