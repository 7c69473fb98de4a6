/*
 * Hands out zero-filled, read-write pages, reserved and committed in one step, and gives them
 * back.
 */
#include "NativeTools/Platform/VirtualMemory.h"

#include <windows.h>

namespace Talvor::Platform
{

void* ReservePages(std::size_t size)
{
    if (size == 0)
        return nullptr;
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleasePages(void* address, std::size_t)
{
    // MEM_RELEASE requires size 0 and the address ReservePages returned, so the whole reservation
    // goes at once.
    if (address)
        VirtualFree(address, 0, MEM_RELEASE);
}

} // namespace Talvor::Platform
