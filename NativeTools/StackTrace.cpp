/*
 * Captures the addresses on the calling thread's stack, resolves them to names one by one and
 * passes each name to a callback. GetStackTrace is the same walk as WalkStack, with
 * WriteStackFrame as the callback and a string stream as its target.
 */
#include "NativeTools/StackTrace.h"

#include "NativeTools/Platform/StackTrace.h"

#include <ostream>
#include <sstream>

namespace Talvor
{
namespace
{
constexpr int MaxDepth = 100;

int ClampDepth(int depth)
{
    return depth >= 1 && depth <= MaxDepth ? depth : MaxDepth;
}

// Names the frames above the public entry point that called it (framesToSkip counts that entry point).
template <typename Visit>
__attribute__((always_inline)) inline void VisitFrames(int depth, Visit&& visit)
{
    void* frames[MaxDepth];
    // The skip count of 1 holds only because this helper is forced inline and both entry points
    // are kept out of line.
    const int count = Platform::CaptureStackFrames(frames, ClampDepth(depth), 1);
    std::string name;
    for (int i = 0; i < count; ++i)
    {
        if (!Platform::ResolveFrameName(frames[i], name))
            name = "n/a";
        // The view points into name, which the next frame overwrites, so a visitor must copy what
        // it keeps.
        if (!visit(std::string_view(name)))
            return;
    }
}
} // namespace

__attribute__((noinline)) std::string GetStackTrace(int depth)
{
    std::ostringstream trace;
    VisitFrames(depth, [&](std::string_view name) { return WriteStackFrame(&trace, name); });
    return trace.str();
}

__attribute__((noinline)) void WalkStack(StackFrameVisitor visitor, void* context, int depth)
{
    VisitFrames(depth, [&](std::string_view name) { return visitor(context, name); });
}

bool WriteStackFrame(void* stream, std::string_view frameName)
{
    *static_cast<std::ostream*>(stream) << frameName << '\n';
    return true;
}

} // namespace Talvor
