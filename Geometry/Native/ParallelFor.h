#pragma once
// Index loops that run either on the calling thread or across the task library's workers. One
// process-wide switch, ParallelEnabled, turns every loop serial. The body handles a half-open
// sub-range (first, last) of the index type and must write only state that belongs to its indices.

#include "NativeTools/ThreadHandOver.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace Talvor
{

// True at start; when false every ParallelFor runs serially on the calling thread. Loops read it with
// relaxed loads, so tests may switch it while other threads run loops.
extern std::atomic<bool> ParallelEnabled;

// Calls body(first, last) for sub-ranges that together cover [begin, end) once each, and returns when
// all are done. Serially (serial true or ParallelEnabled false) the body is called once with
// (begin, end). An empty range, or an int range with a negative bound, calls nothing on either path.
// An exception thrown by the body reaches the caller.
template <typename Index, typename Body>
requires(std::is_same_v<Index, int> ||
         std::is_same_v<Index, std::size_t>) void ParallelFor(Index begin, Index end, Body body, bool serial = false)
{
    if (!(begin < end))
        return;
    if constexpr (std::is_same_v<Index, int>)
    {
        if (begin < 0)
            return;
    }
    if (serial || !ParallelEnabled.load(std::memory_order_relaxed))
    {
        body(begin, end);
        return;
    }
    // The task library calls its body as const and copies it per task; each copy owns its own body.
    const HandOverJoin join;
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(static_cast<std::size_t>(begin), static_cast<std::size_t>(end), 1),
        HandOverTask([body = std::move(body)](const tbb::blocked_range<std::size_t>& range) mutable
                     { body(static_cast<Index>(range.begin()), static_cast<Index>(range.end())); },
                     join));
}

} // namespace Talvor
