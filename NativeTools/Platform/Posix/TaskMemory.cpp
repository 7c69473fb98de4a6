// Stands in for the COM task allocator.
#include "NativeTools/Platform/TaskMemory.h"

#include <cstdlib>

namespace Talvor::Platform
{

void* AllocateTaskMemory(std::size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void FreeTaskMemory(void* memory)
{
    std::free(memory);
}

} // namespace Talvor::Platform
