/*
 * Collects independent helpers for a plug-in's panels, file dialogs, texture maps and parameters.
 * The largest one shows or hides rollout panels in two stages: one of two matchers first builds a
 * list that gives each panel an entry in the visibility list, and a single loop then applies it.
 * The texture functions build on one another, from several maps to one map to its tree of
 * sub-maps. State that outlives a call is limited to the Python warm-up flag and the constant file
 * filter list.
 */
#include "Plugins/Autodesk/Max/MaxUtils.h"

#include "Plugins/Autodesk/Max/MaxSceneHelpers.h"

#include "NativeTools/AssertionHandler.h"

#include <MaxScript.h>
#include <PathConfig.h>
#include <custcont.h>
#include <inode.h>
#include <maxapi.h>

#include <cmath>
#include <cwchar>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

// Each entry names the visibility entry a panel follows, -1 for none.
std::vector<int> PanelOrderByTitles(IRollupWindow& rollup, std::size_t panelCount, Span<const wchar_t* const> titles)
{
    std::vector<int> order;
    order.reserve(panelCount);
    for (std::size_t panel = 0; panel < panelCount; ++panel)
    {
        const MSTR title = rollup.GetPanelTitle(static_cast<int>(panel));
        // The first equal title wins when titles repeat, and null titles are passed over. With
        // titles A and B, panels titled B, C and A give the order 1, -1, 0.
        int match = -1;
        for (int i = 0; i < titles.size(); ++i)
            if (titles[i] != nullptr && title == titles[i])
            {
                match = i;
                break;
            }
        order.push_back(match);
    }
    return order;
}

// Scans the panels below both the rollup's and the visibility list's size.
std::vector<int> PanelOrderByMaps(ClassDesc2& descriptor, IRollupWindow& rollup, std::size_t panelCount,
                                  std::size_t visibleCount)
{
    std::vector<int> order;
    order.reserve(panelCount);
    bool seenZero = false;
    // Panels past the end of the visibility list get no entry and are left alone. Inside the loop
    // visibleCount is at least 1, so the last-entry index below cannot go negative.
    for (std::size_t panel = 0; panel < std::min(panelCount, visibleCount); ++panel)
    {
        const HWND dialog = rollup.GetPanelDlg(static_cast<int>(panel));
        const std::size_t before = order.size();
        for (int i = 0; i < descriptor.NumParamMaps(); ++i)
        {
            IParamMap2* currentMap = descriptor.GetParamMap(i);
            TALVOR_REQUIRE(currentMap != nullptr, "");
            if (currentMap->GetHWnd() != dialog)
                continue;
            const int mapId = currentMap->GetMapID();
            // The first map with id 0 follows entry 0; when a later panel shows a map with id 0,
            // it follows the last entry instead. With four visibility entries the first gets 0 and
            // the later one 3.
            order.push_back(mapId == 0 && seenZero ? static_cast<int>(visibleCount) - 1 : mapId);
            if (mapId == 0)
            {
                seenZero = true;
                break;
            }
            if (seenZero)
                break;
        }
        // A panel that no map shows keeps its place, so later panels still follow their own entries.
        if (order.size() == before)
            order.push_back(-1);
    }
    return order;
}

// A NaN compares false both ways and is left alone.
template <typename T>
bool ClampValue(T& value, T low, T high)
{
    // Only a value outside the range counts as changed: 12 clamped to 0..10 becomes 10 and gives
    // true, while 10 itself gives false.
    if (value < low)
    {
        value = low;
        return true;
    }
    if (value > high)
    {
        value = high;
        return true;
    }
    return false;
}

} // namespace

void WarmUpPython()
{
    static bool warmedUp = false;
    if (warmedUp)
        return;
    // Set before the script runs, so a call that arrives while it is still running returns at once
    // as well.
    warmedUp = true;
    // The Python statement does nothing by itself; having the host execute it is the point.
    ExecuteMAXScriptScript(L"python.Execute \"pass\"", MAXScript::ScriptSource::Dynamic, true, nullptr, true);
}

void UpdateParameterMapVisibilities(ClassDesc2* descriptor, IParamBlock2* block, const std::vector<bool>& visible,
                                    Span<const wchar_t* const> titles)
{
    IParamMap2* map = block != nullptr ? block->GetMap(0) : nullptr;
    IRollupWindow* rollup = map != nullptr ? map->GetIRollup() : nullptr;
    if (rollup == nullptr)
        return;
    // Only the rollup's own panels are asked about and shown or hidden: entries of a longer visibility list
    // could only ever reach panels past its end.
    const auto panelCount = static_cast<std::size_t>(std::max(rollup->GetNumPanels(), 0));
    // Titles take precedence over the descriptor. With neither, the order stays empty and no panel
    // is touched.
    std::vector<int> order;
    if (!titles.empty())
        order = PanelOrderByTitles(*rollup, panelCount, titles);
    else if (descriptor != nullptr)
        order = PanelOrderByMaps(*descriptor, *rollup, panelCount, visible.size());
    // Bounded by both sizes, because the order built from maps can be shorter than the rollup when
    // the visibility list is.
    for (std::size_t panel = 0; panel < std::min(order.size(), panelCount); ++panel)
    {
        const int entry = order[panel];
        if (entry < 0)
            continue;
        // The checked access matters because an entry can come from a map id or a title index,
        // neither of which was compared with the list's size. For the order 1, -1, 0 and the list
        // true, false, panel 0 is hidden, panel 1 left alone and panel 2 shown.
        if (visible.at(static_cast<std::size_t>(entry)))
            rollup->Show(static_cast<int>(panel));
        else
            rollup->Hide(static_cast<int>(panel));
    }
}

const FileFilters& GetAlembicFileFilters()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const FileFilters filters = {{L"Alembic Files (*.abc)", L"*.abc"}};
    return filters;
}

void BrowseFileForParam(bool save, IParamBlock2* block, ParamID id, const FileFilters& filters, const MCHAR* title,
                        const MCHAR* initialDir)
{
    MSTR directory = initialDir != nullptr ? initialDir : IPathConfigMgr::GetPathConfigMgr()->GetDir(1);
    FilterList extensions;
    for (const auto& [description, pattern] : filters)
    {
        // The filter list is read as alternating strings, description first and then pattern, so
        // the two appends must stay in this order.
        extensions.Append(description.c_str());
        extensions.Append(pattern.c_str());
    }
    MSTR fileName;
    Interface8* core = GetCOREInterface8();
    // A null title is replaced before the string is made from it.
    const MSTR caption = title != nullptr ? title : L"";
    const bool confirmed = save ? core->DoMaxSaveAsDialog(core->GetMAXHWnd(), caption, fileName, directory, extensions)
                                : core->DoMaxOpenDialog(core->GetMAXHWnd(), caption, fileName, directory, extensions);
    // The dialog is shown even without a block; the chosen name is then dropped.
    if (confirmed && block != nullptr)
        block->SetValue(id, 0, fileName.c_str());
}

void SetButtonTooltip(HWND dialog, int controlId, const MCHAR* text)
{
    ICustButton* button = GetICustButton(GetDlgItem(dialog, controlId));
    if (button == nullptr)
        return;
    button->SetTooltip(true, text);
    button->SetCheckHighlight(FALSE);
    // Pairs with GetICustButton, which hands out an interface that must be given back. The early
    // return above has nothing to release.
    ReleaseICustButton(button);
}

void PrepareTexmap(Texmap* map, Interval& validity, TimeValue t)
{
    if (map == nullptr)
        return;
    // The interval is passed on from map to map and each update can only narrow it. Starting from
    // an unlimited interval, maps valid over 0..100 and 50..200 leave 50..100.
    map->Update(t, validity);
    LoadMapFilesRecursive(map, t);
}

void PrepareTexmaps(Interval& validity, TimeValue t, Texmap* map1, Texmap* map2, Texmap* map3, Texmap* map4,
                    Texmap* map5)
{
    // Null arguments are skipped one by one, so a gap between maps does not stop those after it.
    for (Texmap* map : {map1, map2, map3, map4, map5})
        PrepareTexmap(map, validity, t);
}

void LoadMapFilesRecursive(Texmap* map, TimeValue t)
{
    if (map == nullptr)
        return;
    // A map loads its own files before its sub-maps are visited. Empty slots need no test in the
    // loop, since the recursive call returns at once for null.
    map->LoadMapFiles(t);
    // The count is asked again after each sub-map: loading may change a map's slots.
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        LoadMapFilesRecursive(map->GetSubTexmap(i), t);
}

std::shared_ptr<Object> GetParamObjectAs(IParamBlock2* block, ParamID id, Class_ID type, TimeValue t,
                                         Interval* validity)
{
    Object* object = nullptr;
    if (block != nullptr)
    {
        const ParamType2 parameterType = block->GetParameterType(id);
        if (parameterType == TYPE_INODE)
        {
            if (INode* node = block->GetINode(id, t))
            {
                // Evaluating the node gives the object as it comes out of the modifier stack at
                // time t, not the base object.
                object = node->EvalWorldState(t, TRUE).obj;
                // Called only for its effect on the interval; the matrix it returns is not used.
                if (validity != nullptr)
                    node->GetObjectTM(t, validity);
            }
        }
        else if (parameterType == TYPE_REFTARG)
            object = dynamic_cast<Object*>(block->GetReferenceTarget(id, t));
    }
    // Also reached with a null object, when the block, the node or a fitting parameter type is
    // absent, so the result is made in one place.
    return ConvertObjectToType(object, type, t);
}

bool ClampInt(int& value, int low, int high)
{
    return ClampValue(value, low, high);
}

bool ClampFloat(float& value, float low, float high)
{
    return ClampValue(value, low, high);
}

} // namespace Talvor::Plugins::Autodesk::Max
