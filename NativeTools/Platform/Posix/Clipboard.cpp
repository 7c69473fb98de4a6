#include "NativeTools/Platform/Clipboard.h"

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
    bool available = true;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

} // namespace

bool WriteClipboardText(std::string_view text)
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.available)
        return false;
    state.text.emplace(text);
    return true;
}

bool ReadClipboardText(std::string& text)
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.available || !state.text)
        return false;
    text = *state.text;
    return true;
}

void ClearClipboard()
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    state.text.reset();
}

void SetClipboardAvailable(bool available)
{
    ClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    state.available = available;
}

} // namespace Talvor::Platform
