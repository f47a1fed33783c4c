// Random bytes for secrets and ids (getrandom).
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// n bytes from the kernel's secure source. Empty string when the source fails (never weaker bytes).
std::string secure_bytes(size_t n);

}  // namespace engine
