#pragma once
// What the assistant asks of the host scene: checkpoint moves through the host's own undo and redo, the
// scene features sent with each prompt, and a redraw of the viewports. Main thread only.

#include <CoreInterface.h>

#include <string>
#include <unordered_map>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// Runs the host's undo (or redo) step by step, at most 20 times, until the checkpoint record of the id
// reports itself, then redraws. A real id stops at the first command that fails; a miss is logged as a
// warning. -1 names no checkpoint: redo to -1 runs the 20 commands, as far as the host's stack allows.
void UndoRedoToCheckpoint(int checkpointId, bool undo);

// {"hair": "filoma"} when the maker's hair plug-in is loaded in the host, else {"hair": "hair_and_fur"};
// decided on the first call and kept for the life of the process.
std::unordered_map<std::string, std::string> GetSceneFeatures();

// True when a loaded plug-in module has a class descriptor with the id.
bool IsClassRegistered(const Class_ID& classId);
// True when the maker's hair plug-in is loaded in the host now (its class is registered).
bool IsHairPluginInstalled();

void RedrawHostViews();

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
