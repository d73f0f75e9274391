/*
 * Defines the type-name helpers that need the logger or the full metaclass definition, so that the
 * header can work with forward declarations.
 */
#include "net/object/TypeName.h"

#include "net/logging/Logger.h"
#include "net/object/MetaClassT.h"

namespace nolva::net::object
{

std::string UnknownTypeName()
{
    NOLVA_LOG_WARN(GetObjectLogger(), "Unknown type id, please specify NOLVA_CLASS_ID.");
    return "unknown-type";
}

const std::string& MetaClassName(const MetaClass* metaClass) { return metaClass->GetName(); }

std::string TypeName<const MetaClass*>::Get(bool) { return "const nolva::net::object::MetaClass*"; }

} // namespace nolva::net::object
