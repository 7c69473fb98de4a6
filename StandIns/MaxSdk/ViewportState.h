#pragma once
// The stand-in host's viewport state, shared by its viewport sources; not part of its interface.

#include "MaxSdkControl.h"
#include "ViewExp.h"
#include "ray.h"

#include <optional>
#include <utility>
#include <vector>

// Makes the one view; the host's view and window have no public constructors.
class ViewportAccess
{
public:
    static ViewExp& View();
    // The window's transform, limits and material as in a fresh host.
    static void ResetWindow();
};

namespace Talvor::MaxSdkDetail
{

struct ViewportState
{
    ViewportSettings settings;
    std::vector<GraphicsCall> calls;
    std::vector<FaceHitTestCall> hitTests;
    std::optional<Ray> cursorRay;
    std::optional<std::vector<std::pair<DWORD, int>>> faceHits;
    bool triStripThrows = false;
};

ViewportState& GetViewportState();
// Back to the state of a fresh host: default settings, no records, the window's transform and limits reset.
void ResetViewportState();

} // namespace Talvor::MaxSdkDetail
