/*
 * Wraps the COM task allocator; a request for 0 bytes asks for 1, so null means failure.
 */
#include "NativeTools/Platform/TaskMemory.h"

#include <objbase.h>

namespace Talvor::Platform
{

void* AllocateTaskMemory(std::size_t bytes)
{
    return CoTaskMemAlloc(bytes == 0 ? 1 : bytes);
}

void FreeTaskMemory(void* memory)
{
    CoTaskMemFree(memory);
}

} // namespace Talvor::Platform
