// Parameter maps, rollouts, dialog items and custom buttons of the stand-in host, and their part of the
// control panel.

#include "SceneState.h"
#include "custcont.h"
#include "iparamm2.h"
#include "maxapi.h"

using Talvor::MaxSdkDetail::GetSceneState;

// An index out of range gives null instead of reading past the panels.
HWND IRollupWindow::GetPanelDlg(int index) const
{
    return index >= 0 && index < GetNumPanels() ? panels_[static_cast<std::size_t>(index)].dialog : nullptr;
}

MSTR IRollupWindow::GetPanelTitle(int index) const
{
    return index >= 0 && index < GetNumPanels() ? panels_[static_cast<std::size_t>(index)].title : MSTR();
}

void IRollupWindow::Show(int index)
{
    // Counted before the range check, so calls with an invalid index count too. Show and Hide
    // share the counter.
    ++visibilityCalls_;
    if (index >= 0 && index < GetNumPanels())
        panels_[static_cast<std::size_t>(index)].shown = true;
}

void IRollupWindow::Hide(int index)
{
    ++visibilityCalls_;
    if (index >= 0 && index < GetNumPanels())
        panels_[static_cast<std::size_t>(index)].shown = false;
}

// New panels start shown and go to the end, so the indices of existing panels do not change.
void IRollupWindow::AddPanel(HWND dialog, MSTR title)
{
    panels_.push_back(Panel{dialog, std::move(title), true});
}

bool IRollupWindow::IsPanelShown(int index) const
{
    return index >= 0 && index < GetNumPanels() && panels_[static_cast<std::size_t>(index)].shown;
}

IParamMap2* ClassDesc2::GetParamMap(int index) const
{
    return index >= 0 && index < NumParamMaps() ? maps_[static_cast<std::size_t>(index)] : nullptr;
}

IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* block, Interface* ip, HINSTANCE instance,
                              const MCHAR* dialogTemplate, const MCHAR* title, DWORD flags,
                              ParamMap2UserDlgProc* dialogProc, HWND oldRollup, int category)
{
    auto& state = GetSceneState();
    // The map belongs to the caller until DestroyCPParamMap2 deletes it. It gets a new window
    // handle of its own, and the block, if any, is told about it.
    auto* map = new IParamMap2(mapId, block, Talvor::GetMaxSdkControl().NewWindow());
    if (block != nullptr)
        block->SetMap(map, mapId);
    // Windows passes a resource id as a pointer whose value fits 16 bits, while a template name is
    // a real address above that. Id 101 arrives as the pointer value 101 and is recorded as such;
    // a name is recorded as 0.
    const auto templateValue = reinterpret_cast<std::uintptr_t>(dialogTemplate);
    Talvor::ParamMapCreation creation;
    creation.mapId = mapId;
    creation.block = block;
    creation.ip = ip;
    creation.instance = instance;
    creation.dialogTemplateId = templateValue <= 0xFFFF ? static_cast<int>(templateValue) : 0;
    creation.title = title != nullptr ? title : L"";
    creation.flags = flags;
    creation.dialogProc = dialogProc;
    creation.oldRollup = oldRollup;
    creation.category = category;
    creation.map = map;
    // The record stays after the map is destroyed, so its map pointer may only be compared then,
    // not followed. The live count tells how many maps still exist.
    state.paramMaps.push_back(creation);
    ++state.liveParamMaps;
    return map;
}

void DestroyCPParamMap2(IParamMap2* map)
{
    if (map == nullptr)
        return;
    // The block is detached only if it still points to this map; another map set since under the
    // same id is left in place.
    if (IParamBlock2* block = map->GetParamBlock(); block != nullptr && block->GetMap(map->GetMapID()) == map)
        block->SetMap(nullptr, map->GetMapID());
    --GetSceneState().liveParamMaps;
    delete map;
}

// Finds only items that AddDialogItem registered for this very dialog; looking up an unknown one
// adds nothing.
HWND GetDlgItem(HWND dialog, int id)
{
    const auto& items = GetSceneState().dialogItems;
    const auto found = items.find({dialog, id});
    return found != items.end() ? found->second : nullptr;
}

void ICustButton::SetTooltip(bool on, const MCHAR* text)
{
    // Settings are kept by window, not in the button object, so they outlast its release and are
    // shared by all buttons got for that window.
    Talvor::ButtonSettings& settings = GetSceneState().buttons[window_];
    settings.tooltipOn = on;
    settings.tooltip = text != nullptr ? text : L"";
}

void ICustButton::SetCheckHighlight(BOOL highlight)
{
    GetSceneState().buttons[window_].checkHighlight = highlight;
}

// Each call makes a new object, even for the same window, and each needs its own
// ReleaseICustButton to bring the live count back down.
ICustButton* GetICustButton(HWND window)
{
    if (window == nullptr)
        return nullptr;
    ++GetSceneState().liveButtons;
    return new ICustButton(window);
}

void ReleaseICustButton(ICustButton* button)
{
    if (button == nullptr)
        return;
    --GetSceneState().liveButtons;
    delete button;
}

namespace Talvor
{

const std::vector<ParamMapCreation>& MaxSdkControl::ParamMapCreations() const
{
    return GetSceneState().paramMaps;
}

int MaxSdkControl::LiveParamMaps() const
{
    return GetSceneState().liveParamMaps;
}

HWND__* MaxSdkControl::NewWindow()
{
    // The counter is raised first, so no handle repeats while it keeps rising: a count of 3 gives
    // 48. The value is no address and must not be dereferenced.
    return reinterpret_cast<HWND__*>(++GetSceneState().lastWindow * 16);
}

HWND__* MaxSdkControl::AddDialogItem(HWND__* dialog, int id)
{
    HWND__* item = NewWindow();
    // Adding the same id to a dialog again replaces the handle that GetDlgItem finds.
    GetSceneState().dialogItems[{dialog, id}] = item;
    return item;
}

ButtonSettings MaxSdkControl::ButtonSettingsOf(HWND__* item) const
{
    const auto& buttons = GetSceneState().buttons;
    const auto found = buttons.find(item);
    // An item without settings yields default ones and gets no entry.
    return found != buttons.end() ? found->second : ButtonSettings();
}

int MaxSdkControl::LiveCustomButtons() const
{
    return GetSceneState().liveButtons;
}

} // namespace Talvor

namespace
{

bool RunFileDialog(bool save, HWND parent, const MSTR& title, MSTR& fileName, MSTR& initialDir, FilterList& extensions)
{
    auto& state = GetSceneState();
    // Recorded before the answer is applied, so the call is listed even when it counts as
    // cancelled.
    state.fileDialogs.push_back(Talvor::FileDialogCall{save, parent, title, initialDir, extensions.Entries()});
    // Without an answer the dialog counts as cancelled and the caller's file name stays unchanged.
    if (!state.fileDialogAnswer)
        return false;
    fileName = *state.fileDialogAnswer;
    return true;
}

} // namespace

bool Interface8::DoMaxSaveAsDialog(HWND parent, const MSTR& title, MSTR& fileName, MSTR& initialDir,
                                   FilterList& extensions)
{
    return RunFileDialog(true, parent, title, fileName, initialDir, extensions);
}

bool Interface8::DoMaxOpenDialog(HWND parent, const MSTR& title, MSTR& fileName, MSTR& initialDir,
                                 FilterList& extensions)
{
    return RunFileDialog(false, parent, title, fileName, initialDir, extensions);
}

namespace Talvor
{

void MaxSdkControl::SetFileDialogAnswer(std::optional<MSTR> fileName)
{
    // The answer is not used up: it serves every later open or save dialog until replaced, and an
    // empty optional makes them cancel.
    GetSceneState().fileDialogAnswer = std::move(fileName);
}

const std::vector<FileDialogCall>& MaxSdkControl::FileDialogCalls() const
{
    return GetSceneState().fileDialogs;
}

} // namespace Talvor
