// The class-id hash: SuperFastHash of a wire class name, seeded with its length, as a signed 32-bit id.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::net::object
{

// A null or empty text gives 0, which no class is ever registered under.
std::int32_t SuperFastHash(const char* text);
// Hashes the text up to its first zero byte, like the pointer form.
std::int32_t SuperFastHash(const std::string& text);

} // namespace nolva::net::object
