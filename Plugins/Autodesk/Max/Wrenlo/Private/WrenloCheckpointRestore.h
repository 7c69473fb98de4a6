#pragma once
// The undo record that a successful assistant script leaves in the host's undo stack, carrying the id of
// the user message whose script made it. It reports its creation and destruction, and each host undo and
// redo of its step, through the two functions it is given. The host owns it from theHold.Put on.

#include <Undo.h>

#include <functional>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// The id of the checkpoint record that the host undid or redid last; -1 at load.
extern int CurrentCheckpointId;

class WrenloCheckpointRestore : public RestoreObj
{
public:
    using UndoRedoFunction = std::function<void(bool undone, int checkpointId)>;
    using AliveFunction = std::function<void(int checkpointId, bool alive)>;

    WrenloCheckpointRestore(int checkpointId, UndoRedoFunction undoRedo, AliveFunction alive);
    ~WrenloCheckpointRestore() override;

    // Only the user's undo (isUndo true) moves the checkpoint; a cancelled hold changes nothing.
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override;
    MSTR Description() override;

private:
    int checkpointId_;
    UndoRedoFunction undoRedo_;
    AliveFunction alive_;
};

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
