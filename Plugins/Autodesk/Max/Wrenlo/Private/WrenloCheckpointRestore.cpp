/*
 * Turns the host's handling of one undo record into callbacks: construction reports the checkpoint
 * alive, destruction reports it gone, and undo and redo report their direction.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/WrenloCheckpointRestore.h"

#include "NativeTools/Log/LogMacros.h"

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

int CurrentCheckpointId = -1;

WrenloCheckpointRestore::WrenloCheckpointRestore(int checkpointId, UndoRedoFunction undoRedo, AliveFunction alive)
    : checkpointId_(checkpointId), undoRedo_(std::move(undoRedo)), alive_(std::move(alive))
{
    if (alive_)
        alive_(checkpointId_, true);
    TALVOR_LOG_INFO("Checkpoint {} created", checkpointId_);
}

WrenloCheckpointRestore::~WrenloCheckpointRestore()
{
    TALVOR_LOG_INFO("Checkpoint {} deleted", checkpointId_);
    try
    {
        if (alive_)
            alive_(checkpointId_, false);
    }
    catch (...)
    {
        // The host deletes records from its own code: nothing may escape into it.
    }
}

// For checkpoint 7, the user's undo sets CurrentCheckpointId to 7 and calls undoRedo_(true, 7);
// Redo sets the same id and calls undoRedo_(false, 7).
void WrenloCheckpointRestore::Restore(int isUndo)
{
    if (!isUndo)
        return;
    // Written before the callback runs, so that code called from it already sees the new id.
    CurrentCheckpointId = checkpointId_;
    if (undoRedo_)
        undoRedo_(true, checkpointId_);
}

void WrenloCheckpointRestore::Redo()
{
    CurrentCheckpointId = checkpointId_;
    if (undoRedo_)
        undoRedo_(false, checkpointId_);
}

int WrenloCheckpointRestore::Size()
{
    return 4;
}

MSTR WrenloCheckpointRestore::Description()
{
    return L"Wrenlo restore checkpoint";
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
