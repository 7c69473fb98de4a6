// The allocator whose blocks are handed to receivers outside the library, who free them with FreeTaskMemory.
#pragma once

#include <cstddef>

namespace Talvor::Platform
{

// Null when there is no memory.
void* AllocateTaskMemory(std::size_t bytes);
// Null is ignored.
void FreeTaskMemory(void* memory);

} // namespace Talvor::Platform
