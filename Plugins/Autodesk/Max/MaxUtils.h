#pragma once
// Utilities around a plug-in's host user interface: the one-time start of the host's Python bridge, rollout
// panel visibility from a list, browsing for a file into a string parameter, button tooltips, preparing
// texture maps for evaluation, reading a node or object parameter as an object of a wanted type, and
// clamping values to a range. Host main thread only.

#include "Plugins/Autodesk/Max/MaxParamBlockHelpers.h"

#include "NativeTools/Span.h"

#include <WindowsShims.h>
#include <imtl.h>
#include <iparamm2.h>
#include <object.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// Runs the Python bridge's warm-up script the first time it is called in the process (errors quiet and
// logged by the host); later calls return at once, also after a failed first run.
void WarmUpPython();

// Shows or hides the rollout panels of the block's map 0 by the visibility list: a panel follows the entry of
// its title's index in titles when titles are given, else the entry of the map id of the descriptor's map
// shown in it. A panel without a match is left alone, and so are entries past the rollup's panels (no panel
// is asked about or shown beyond them). Nothing happens without a block, a map 0 or its rollup.
// A null map in the descriptor throws std::logic_error ("currentMap != nullptr", reported first); a match
// beyond the visibility list throws std::out_of_range (panels already set stay so).
void UpdateParameterMapVisibilities(ClassDesc2* descriptor, IParamBlock2* block, const std::vector<bool>& visible,
                                    Span<const wchar_t* const> titles);

// (description, pattern) pairs of a file dialog.
using FileFilters = std::vector<std::pair<MSTR, MSTR>>;
// The single pair ("Alembic Files (*.abc)", "*.abc"); made once.
const FileFilters& GetAlembicFileFilters();
// Shows the host's save-as (save) or open dialog over the main window, starting in initialDir (the host's
// directory 1 when null); a confirmed file name is stored in the block's string parameter at time 0, a
// cancel changes nothing.
void BrowseFileForParam(bool save, IParamBlock2* block, ParamID id, const FileFilters& filters, const MCHAR* title,
                        const MCHAR* initialDir);

// Sets the tooltip of the dialog's custom button; nothing when the dialog has no such control.
void SetButtonTooltip(HWND dialog, int controlId, const MCHAR* text);

// Updates the map for time t (narrowing validity) and loads its files and those of its sub-maps; nothing for null.
void PrepareTexmap(Texmap* map, Interval& validity, TimeValue t);
// PrepareTexmap for each given map, in argument order.
void PrepareTexmaps(Interval& validity, TimeValue t, Texmap* map1, Texmap* map2 = nullptr, Texmap* map3 = nullptr,
                    Texmap* map4 = nullptr, Texmap* map5 = nullptr);
// Loads the files of the map and, depth first, of every sub-map; nothing for null.
void LoadMapFilesRecursive(Texmap* map, TimeValue t);

// The parameter's node (evaluated at t) or reference target converted to the class, with ConvertObjectToType's
// ownership; for a node, validity (when given) is narrowed by the node's transform. Other parameter types, and
// no object, give an owner of null.
std::shared_ptr<Object> GetParamObjectAs(IParamBlock2* block, ParamID id, Class_ID type, TimeValue t,
                                         Interval* validity);

// Clamp the value into [low, high]; true when it changed. A NaN float is left alone (false).
bool ClampInt(int& value, int low, int high);
bool ClampFloat(float& value, float low, float high);

} // namespace Talvor::Plugins::Autodesk::Max
