// Copies of records for the record store: the record written through the object stream and read back, so
// that a copy shares no object with the original, and is exactly what a client across the wire receives.
#pragma once

#include "net/object/Object.h"

#include <cstddef>
#include <memory>

namespace nolva::devserver::store
{

// A deep copy of the object under its own class, or null when it cannot be written or read back (a class
// the registry does not know, nesting past the stream's limit, ...).
std::shared_ptr<net::object::Object> CopyRecord(const net::object::Object& record);
// The same, with the bytes the record took in the stream: what it adds to a message that carries it.
std::shared_ptr<net::object::Object> CopyRecord(const net::object::Object& record, std::size_t& encodedBytes);

} // namespace nolva::devserver::store
