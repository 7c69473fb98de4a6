#pragma once
// What the assistant core needs of the host, as six function objects filled by the host bridge. The
// core calls ExecuteScript, UndoToCheckpoint and RedoToCheckpoint; the window calls the others.
// Calling an empty member raises std::bad_function_call.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace Talvor::Plugins::Wrenlo
{

struct HostCallbacks
{
    // Runs a script (null-terminated) for the User message of the given id; the flag is true on the
    // fifth run of a chain. Returns the error text, empty on success.
    std::function<std::wstring(const wchar_t* script, std::int32_t messageId, bool attemptFlag)> ExecuteScript;
    std::function<std::unordered_map<std::string, std::string>()> GetFeatures;
    std::function<void()> HideDialog;
    // Moves the scene back to the state before the checkpoint of the id.
    std::function<void(std::int32_t checkpointId)> UndoToCheckpoint;
    // Moves the scene forward until the checkpoint of the id is current; -1 redoes as far as it goes.
    std::function<void(std::int32_t checkpointId)> RedoToCheckpoint;
    std::function<void()> Redraw;
};

} // namespace Talvor::Plugins::Wrenlo
