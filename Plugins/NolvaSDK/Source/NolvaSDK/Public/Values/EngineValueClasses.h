// The engine value classes a peer may name: the five wire objects and the 47 value wrappers, built and
// registered in one call at network start-up, so that every class id that can arrive in a message resolves
// before any traffic (their abstract bases and plain value metaclasses are built with them).
#pragma once

namespace nolva::net::object
{

// Builds the 52 metaclasses in the start-up order. Idempotent: later calls find them built and register
// nothing again. Game thread; the first call writes the class registry, which takes no lock.
void BuildEngineValueClasses();

} // namespace nolva::net::object
