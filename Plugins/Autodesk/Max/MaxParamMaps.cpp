/*
 * Makes command-panel rollouts from a table of descriptors and ends them one at a time. The module
 * handle is a single value shared by the whole plug-in and is read anew for each rollout, so it
 * must be set before CreateParamMaps runs.
 */
#include "Plugins/Autodesk/Max/MaxParamMaps.h"

#include "NativeTools/AssertionHandler.h"

#include <CoreInterface.h>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

HINSTANCE& PluginModuleInstance()
{
    // A local static is initialised on first use, so the handle can be set or read whatever the
    // order of static initialisation.
    static HINSTANCE instance = nullptr;
    return instance;
}

constexpr int rollupCategory = 4000;

} // namespace

void SetPluginModuleInstance(HINSTANCE instance)
{
    PluginModuleInstance() = instance;
}

HINSTANCE GetPluginModuleInstance()
{
    return PluginModuleInstance();
}

void CreateParamMaps(const ParamMapDescriptor* descriptors, int count, IParamMap2** maps, const bool* open,
                     IParamBlock2* block, ParamMapTitleFunction title)
{
    if (descriptors == nullptr || maps == nullptr || open == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const ParamMapDescriptor& d = descriptors[i];
        if (d.index < 0)
        {
            TALVOR_ASSERT_MESSAGE(d.index >= 0, "a negative index names no slot; the rollout is not made");
            // A negative index would reach before the start of both arrays; later descriptors are
            // still handled.
            continue;
        }
        const DWORD flags = open[d.index] ? 0 : APPENDROLL_CLOSED;
        // The slot uses the whole index but the map id only its low 16 bits: index 65537 fills
        // slot 65537 with map id 1, so indices 65536 apart share an id.
        maps[d.index] = CreateCPParamMap2(static_cast<MapID>(d.index & 0xFFFF), block, GetCOREInterface(),
                                          GetPluginModuleInstance(), MAKEINTRESOURCE(d.dialogId),
                                          title != nullptr ? title(d.titleId) : nullptr, flags, d.dialogProc, nullptr,
                                          rollupCategory);
    }
}

void DestroyParamMap(IParamMap2*& map)
{
    if (map == nullptr)
        return;
    DestroyCPParamMap2(map);
    map = nullptr;
}

} // namespace Talvor::Plugins::Autodesk::Max
