#include "devserver/store/ModelStore.h"

namespace nolva::devserver::store
{

std::shared_ptr<net::object::Object> ModelStore::Handle(const std::shared_ptr<net::object::Object>&)
{
    return nullptr;
}

} // namespace nolva::devserver::store
