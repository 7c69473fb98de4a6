// Processor identification and counts, behind the project's own names.
#pragma once

#include <cstdint>

namespace Talvor::Platform
{

struct CpuIdRegisterSet
{
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// Runs the identification instruction for a leaf; false when the processor has none or the leaf is beyond
// the highest it supports.
bool QueryCpuId(std::uint32_t leaf, CpuIdRegisterSet& out);

// The number of logical processors online; at least 1.
std::uint32_t GetLogicalProcessorCount();

} // namespace Talvor::Platform
