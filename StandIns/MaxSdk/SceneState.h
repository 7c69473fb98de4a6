#pragma once
// The stand-in host's scene-side state, shared by its scene, object, parameter-block and rollout sources;
// not part of its interface.

#include "MaxSdkControl.h"
#include "inode.h"
#include "modstack.h"

#include <cstdint>
#include <map>
#include <optional>

#include <set>
#include <vector>

namespace Talvor::MaxSdkDetail
{

struct SceneState
{
    INode* root = nullptr;
    TimeValue time = 0;
    std::set<const Animatable*> alive;
    int deletions = 0;
    int referencedDeletions = 0;
    int disposedTemporaries = 0;
    std::vector<ModContext*> modContexts;
    std::vector<INode*> modContextNodes;

    // Parameter maps and dialogs.
    std::vector<ParamMapCreation> paramMaps;
    int liveParamMaps = 0;
    std::uintptr_t lastWindow = 0;
    std::map<std::pair<HWND__*, int>, HWND__*> dialogItems;
    std::map<HWND__*, ButtonSettings> buttons;
    int liveButtons = 0;
    std::optional<MSTR> fileDialogAnswer;
    std::vector<FileDialogCall> fileDialogs;
};

SceneState& GetSceneState();
// Deletes the scene's nodes (and what only they reference) and clears the records.
void ResetSceneState();

} // namespace Talvor::MaxSdkDetail
