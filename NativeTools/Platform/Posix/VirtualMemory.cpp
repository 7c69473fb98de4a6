/*
 * Maps and unmaps private anonymous memory, zero-filled and writable at once; the caller keeps the
 * size, because munmap needs it again.
 */
#include "NativeTools/Platform/VirtualMemory.h"

#include <sys/mman.h>

namespace Talvor::Platform
{

void* ReservePages(std::size_t size)
{
    if (size == 0)
        return nullptr;
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void ReleasePages(void* address, std::size_t size)
{
    if (address)
        munmap(address, size);
}

} // namespace Talvor::Platform
