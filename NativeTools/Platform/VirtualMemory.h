// Whole pages of zero-filled read-write memory straight from the system.
#pragma once

#include <cstddef>

namespace Talvor::Platform
{

// Page-aligned, zero-filled; null on failure or for size 0.
void* ReservePages(std::size_t size);
// Releases what ReservePages gave for the same size; null does nothing.
void ReleasePages(void* address, std::size_t size);

} // namespace Talvor::Platform
