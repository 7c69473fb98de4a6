/*
 * Adds a process-wide offset to the system's counter; the offset is a lone atomic that orders no
 * other data, so relaxed access is enough.
 */
#include "NativeTools/Platform/Clock.h"

#include "NativeTools/Platform/SystemCalls.h"

#include <atomic>

namespace Talvor::Platform
{
namespace
{
std::atomic<std::int64_t> counterOffset{0};
} // namespace

std::int64_t QueryCounter()
{
    return System::ReadCounter() + counterOffset.load(std::memory_order_relaxed);
}

void SetCounterOffsetForTesting(std::int64_t offset)
{
    counterOffset.store(offset, std::memory_order_relaxed);
}

} // namespace Talvor::Platform
