/*
 * Answers processor queries: cpuid on x86 builds, where other architectures report failure for
 * every leaf, and sysconf for the processor count.
 */
#include "NativeTools/Platform/Processor.h"

#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Talvor::Platform
{

bool QueryCpuId(std::uint32_t leaf, CpuIdRegisterSet& out)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid checks the highest supported leaf first.
    if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx))
        return false;
    out = {eax, ebx, ecx, edx};
    return true;
#else
    (void)leaf;
    (void)out;
    return false;
#endif
}

std::uint32_t GetLogicalProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which the cast alone would turn into 4294967295.
    return count > 0 ? static_cast<std::uint32_t>(count) : 1u;
}

} // namespace Talvor::Platform
