#pragma once
// Which surface position of a mesh drawn in a host viewport lies under the cursor: the host's face
// picking finds the polygon, the exact ray-polygon test of the mesh utilities the position on it. Host
// main thread only, during mouse interaction.

#include "Plugins/Autodesk/Max/IMaxPolygonMesh.h"

#include "Geometry/Native/SurfacePosition.h"

#include <SubObjHitList.h>
#include <ViewExp.h>
#include <ipoint2.h>
#include <matrix3.h>

#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// One face the host's picking reported, with the host's depth measure (smaller is nearer).
struct SubObjHit
{
    DWORD distance = 0;
    int face = 0;
    bool operator==(const SubObjHit&) const = default;
};

// The records of the host's hit list, in its order.
std::vector<SubObjHit> GetSubObjHits(const SubObjHitList& hits);

// The nearest picked face under the cursor (window pixels), met by the cursor's ray brought into object
// space with back faces culled: true with out set as the exact test sets it. False with out untouched when
// nothing is picked, the view is null, the host reports a face the mesh does not have or the picked face
// turns its back to the ray; false with only out's polygon set when the ray misses a face turned toward it.
// The window's transform is left at objectToWorld.
bool HitTestPolygonMesh(const IPoint2& cursor, const IMaxPolygonMesh& mesh, const Matrix3& objectToWorld, ViewExp* view,
                        Geometry::SurfacePosition& out);

} // namespace Talvor::Plugins::Autodesk::Max
