// Stands in for the process memory counters: Linux has no page-file commit figure, so both counters are
// the anonymous resident memory (resident minus file-backed and shared pages) from procfs.
#include "NativeTools/Platform/SystemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Talvor::Platform
{
bool System::QueryProcessMemoryCounters(ProcessMemoryCounters& counters)
{
    // Every log record asks for the counters: the file stays open and is re-read from its start, which
    // regenerates its content and costs a fraction of an open and close.
    static const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[128];
    const ssize_t length = pread(file, text, sizeof text - 1, 0);
    if (length <= 0)
        return false;
    text[length] = '\0';
    unsigned long long sizePages = 0;
    unsigned long long residentPages = 0;
    unsigned long long sharedPages = 0;
    if (std::sscanf(text, "%llu %llu %llu", &sizePages, &residentPages, &sharedPages) != 3)
        return false;
    const std::uint64_t pageBytes = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t privatePages = residentPages > sharedPages ? residentPages - sharedPages : 0;
    counters.privateBytes = privatePages * pageBytes;
    counters.pagefileBytes = counters.privateBytes;
    return true;
}

} // namespace Talvor::Platform
