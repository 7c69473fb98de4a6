/*
 * Answers questions about the processor from the CPUID instruction and from Windows; out is
 * written only when the leaf is supported.
 */
#include "NativeTools/Platform/Processor.h"

#include <cpuid.h>
#include <windows.h>

namespace Talvor::Platform
{

bool QueryCpuId(std::uint32_t leaf, CpuIdRegisterSet& out)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid checks the highest supported leaf first.
    if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx))
        return false;
    out = {eax, ebx, ecx, edx};
    return true;
}

std::uint32_t GetLogicalProcessorCount()
{
    // Counts over all processor groups, since one group holds at most 64; a failed call returns 0,
    // which becomes 1.
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<std::uint32_t>(count) : 1u;
}

} // namespace Talvor::Platform
