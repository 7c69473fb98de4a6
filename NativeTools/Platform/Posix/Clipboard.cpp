// Stands in for the system clipboard: this build has no desktop session to share it with, so the clipboard
// lives in the process (one text, guarded by a lock).
#include "NativeTools/Platform/SystemCalls.h"

#include <mutex>
#include <optional>

namespace Talvor::Platform
{
namespace
{

struct ClipboardState
{
    std::mutex mutex;
    std::optional<std::string> text;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

} // namespace

bool System::WriteClipboardText(std::string_view text)
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    state.text.emplace(text);
    return true;
}

bool System::ReadClipboardText(std::string& text)
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.text)
        return false;
    text = *state.text;
    return true;
}

void System::ClearClipboard()
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    state.text.reset();
}

} // namespace Talvor::Platform
