// The identity of a user, member, owner, sender or node as the servers assign it. Messages and models
// hold it through a shared pointer, so any concrete kind may arrive; the client never makes one itself.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <ostream>

namespace nolva::client::core
{

class UID : public net::object::Object
{
    NOLVA_OBJECT(UID)

public:
    // The text form; the stream's number formatting state is left as it was found.
    virtual std::ostream& Print(std::ostream& stream) const = 0;
};

inline std::ostream& operator<<(std::ostream& stream, const UID& uid) { return uid.Print(stream); }

} // namespace nolva::client::core
