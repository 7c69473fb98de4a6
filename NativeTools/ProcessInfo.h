// Identity and memory use of the calling process.
#pragma once

#include <cstdint>

namespace Talvor
{

std::uint32_t GetCallingProcessId();
// Never 0; distinct for threads alive at the same time.
std::uint32_t GetCallingThreadId();
// The larger of the process's private and page-file (committed) usage, in KB; 0 when it cannot be read.
std::uint64_t GetProcessMemoryKb();

} // namespace Talvor
