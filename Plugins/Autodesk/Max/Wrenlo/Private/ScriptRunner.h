#pragma once
// Runs the assistant's scripts in the host: one script under one undo hold, with the host's quiet script
// errors sent to a temporary file. Success leaves one undo step "Wrenlo command" holding a checkpoint
// record of the message; failure rolls the scene back and returns the host's error text. Main thread only.

#include "Plugins/Autodesk/Max/Wrenlo/Private/UndoHoldScope.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// The scope of the run in progress; empty between runs.
extern std::unique_ptr<UndoHoldScope> ActiveUndoHoldScope;

// The error text of a failed run that left no text of its own.
inline constexpr wchar_t ScriptFailedWithoutMessage[] = L"Script failed without an error message";

// Empty on success; otherwise the error text, never empty. attemptFlag is accepted and not used.
std::wstring ExecuteScriptWithCheckpoint(const wchar_t* script, std::int32_t messageId, bool attemptFlag);

// What the checkpoint records report, passed on to the assistant window (nothing when it is gone).
void OnCheckpointUndoneOrRedone(bool undone, int checkpointId);
void OnCheckpointAliveChanged(int checkpointId, bool alive);

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
