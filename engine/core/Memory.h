#pragma once
// The process's heap as the operating system holds it.

namespace engine {

// Hands the pages of freed heap memory back to the system, after a burst of scratch allocations (a world
// build) that the allocator would otherwise keep resident; nothing where the allocator cannot.
void return_free_memory();

}  // namespace engine
