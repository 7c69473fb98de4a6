#pragma once
// Making and ending a batch of parameter-map rollouts of a block in the host's command panel, and the
// module handle those rollouts' dialog templates come from. Host main thread only.

#include <iparamm2.h>

namespace Talvor::Plugins::Autodesk::Max
{

// One rollout to make.
struct ParamMapDescriptor
{
    int index;                        // slot in the caller's map and open-flag arrays; its low 16 bits are the map id
    unsigned short dialogId;          // the dialog template's resource id in the plug-in module
    int titleId;                      // given to the caller's title function
    ParamMap2UserDlgProc* dialogProc; // not owned; may be null
};

using ParamMapTitleFunction = const MCHAR* (*)(int titleId);

// The plug-in module whose resources hold the dialog templates; the plug-in sets it at its entry (null until
// then).
void SetPluginModuleInstance(HINSTANCE instance);
HINSTANCE GetPluginModuleInstance();

// For each descriptor in order, maps[d.index] := a new command-panel rollout of the block, closed when
// open[d.index] is false. maps and open must hold every descriptor's index; a negative index is reported and
// that descriptor skipped. Nothing happens for count <= 0.
void CreateParamMaps(const ParamMapDescriptor* descriptors, int count, IParamMap2** maps, const bool* open,
                     IParamBlock2* block, ParamMapTitleFunction title);
// Ends the rollout and clears the pointer; nothing for null.
void DestroyParamMap(IParamMap2*& map);

} // namespace Talvor::Plugins::Autodesk::Max
