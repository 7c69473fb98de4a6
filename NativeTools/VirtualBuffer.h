// Page-aligned, zero-filled buffers taken from the system's virtual memory, shared by their owners and released
// with the last of them.
#pragma once

#include <cstdint>
#include <memory>

namespace Talvor
{

// A buffer of size bytes; a shared pointer holding null when the system has no memory for it.
std::shared_ptr<void> AllocateVirtualBuffer(std::uint32_t size);

} // namespace Talvor
