#include "NativeTools/VirtualBuffer.h"

#include "NativeTools/Platform/VirtualMemory.h"

namespace Talvor
{
namespace
{

// Releases the pages; the size is kept because the system needs it to release them.
struct FreeVirtualBuffer
{
    std::size_t size;
    void operator()(void* address) const { Platform::ReleasePages(address, size); }
};

} // namespace

std::shared_ptr<void> AllocateVirtualBuffer(std::uint32_t size)
{
    void* address = Platform::ReservePages(size);
    if (!address)
        return std::shared_ptr<void>();
    return std::shared_ptr<void>(address, FreeVirtualBuffer{size});
}

} // namespace Talvor
