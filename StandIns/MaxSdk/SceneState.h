#pragma once
// The stand-in host's scene-side state, shared by its scene, object and parameter-block sources; not part
// of its interface.

#include "inode.h"
#include "modstack.h"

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
};

SceneState& GetSceneState();
// Deletes the scene's nodes (and what only they reference) and clears the records.
void ResetSceneState();

} // namespace Talvor::MaxSdkDetail
