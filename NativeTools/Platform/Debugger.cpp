// The debugger-output sink of the tests, in front of either platform's output channel.
#include "NativeTools/Platform/Debugger.h"

#include "NativeTools/Platform/CodePage.h"
#include "NativeTools/Platform/SystemCalls.h"

#include <mutex>
#include <string>

namespace Talvor::Platform
{
namespace
{
// The mutex guards the sink and stays held while the sink runs, so a sink must not write debugger
// output or replace the sink itself: that would lock the same mutex twice on one thread.
struct SinkState
{
    std::mutex mutex;
    DebugOutputSink sink;
};

SinkState& GetSinkState()
{
    static SinkState state;
    return state;
}
} // namespace

void WriteDebugOutput(std::string_view text)
{
    SinkState& state = GetSinkState();
    std::lock_guard lock(state.mutex);
    if (state.sink)
        state.sink(text);
    else
        System::WriteDebugOutput(text);
}

void WriteDebugOutputWide(std::wstring_view text)
{
    SinkState& state = GetSinkState();
    std::lock_guard lock(state.mutex);
    if (!state.sink)
    {
        System::WriteDebugOutputWide(text);
        return;
    }
    // The pieces are gathered first so that the sink gets one call per write, even for empty text.
    std::string narrow;
    for (std::size_t start = 0; start < text.size(); start += MaxCodePageChunk)
        AppendWideAsAnsi(text.substr(start, MaxCodePageChunk), narrow);
    state.sink(narrow);
}

DebugOutputSink SetDebugOutputSinkForTesting(DebugOutputSink sink)
{
    SinkState& state = GetSinkState();
    std::lock_guard lock(state.mutex);
    // After the swap the parameter holds the previous sink, which is handed back to the caller.
    std::swap(state.sink, sink);
    return sink;
}

} // namespace Talvor::Platform
