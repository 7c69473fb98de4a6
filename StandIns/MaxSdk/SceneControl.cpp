// The scene part of the stand-in host's control panel and of its core interface.

#include "CoreInterface.h"
#include "MaxSdkControl.h"
#include "SceneState.h"

namespace Talvor
{

namespace MaxSdkDetail
{

SceneState& GetSceneState()
{
    // Never destroyed: host objects may end after static destruction began.
    static SceneState* const state = new SceneState;
    return *state;
}

// Empties the scene and its records but keeps the root node itself, so a root pointer obtained
// earlier stays valid. The alive set, liveParamMaps, liveButtons and lastWindow are left as they
// are.
void ResetSceneState()
{
    SceneState& state = GetSceneState();
    // A dying node erases itself from its parent's child list, so taking the last child again each
    // time makes progress. With no children left the index is -1, for which GetChildNode returns
    // null and ends the loop.
    if (state.root != nullptr)
        while (INode* child = state.root->GetChildNode(state.root->NumberOfChildren() - 1))
            delete child;
    // Cleared after the nodes are gone, because their destructors have just raised deletions and
    // perhaps referencedDeletions.
    state.time = 0;
    state.deletions = 0;
    state.referencedDeletions = 0;
    state.disposedTemporaries = 0;
    state.modContexts.clear();
    state.modContextNodes.clear();
    state.paramMaps.clear();
    state.dialogItems.clear();
    state.buttons.clear();
    state.fileDialogAnswer.reset();
    state.fileDialogs.clear();
}

} // namespace MaxSdkDetail

using MaxSdkDetail::GetSceneState;

void MaxSdkControl::SetTime(TimeValue t)
{
    GetSceneState().time = t;
}

int MaxSdkControl::DeletedObjects() const
{
    return GetSceneState().deletions;
}

int MaxSdkControl::ReferencedDeletions() const
{
    return GetSceneState().referencedDeletions;
}

// Looks up the address without dereferencing it, so a pointer to an ended object may be passed. It
// must be the address of the Animatable part, as the cast from void cannot adjust it.
bool MaxSdkControl::IsAlive(const void* object) const
{
    return GetSceneState().alive.count(static_cast<const Animatable*>(object)) != 0;
}

int MaxSdkControl::DisposedTemporaries() const
{
    return GetSceneState().disposedTemporaries;
}

void MaxSdkControl::SetModContexts(std::vector<ModContext*> contexts, std::vector<INode*> nodes)
{
    GetSceneState().modContexts = std::move(contexts);
    GetSceneState().modContextNodes = std::move(nodes);
}

} // namespace Talvor

// Creates the root on first use; later calls return the same node.
INode* Interface::GetRootNode()
{
    auto& state = Talvor::MaxSdkDetail::GetSceneState();
    if (state.root == nullptr)
    {
        state.root = new INode(L"Scene Root");
        state.root->isRoot_ = true;
    }
    return state.root;
}

TimeValue Interface::GetTime()
{
    return Talvor::MaxSdkDetail::GetSceneState().time;
}

void Interface::GetModContexts(Tab<ModContext*>& contexts, Tab<INode*>& nodes)
{
    const auto& state = Talvor::MaxSdkDetail::GetSceneState();
    contexts.ZeroCount();
    nodes.ZeroCount();
    for (ModContext* context : state.modContexts)
        contexts.Append(1, &context);
    for (INode* node : state.modContextNodes)
        nodes.Append(1, &node);
}
