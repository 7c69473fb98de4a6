/*
 * Two stages work from the same cursor position. The host's sub-object hit test proposes faces in
 * window space, then the cursor's world ray is brought into object space and intersected with the
 * nearest of those faces. GetSubObjHits copies the host's records into plain values, so the choice
 * of the nearest needs no host types. The host's depth only selects the face; it plays no part in
 * the position that is returned.
 */
#include "Plugins/Autodesk/Max/PolygonMeshHitTest.h"

#include "Plugins/Autodesk/Max/MaxConversions.h"

#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "NativeTools/AssertionHandler.h"

#include <gfx.h>
#include <ray.h>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

// A point region, hits crossing it counted, 4 pixels about the cursor.
constexpr int kHitRegionCrossing = 1;
constexpr int kHitRegionEpsilon = 4;

} // namespace

std::vector<SubObjHit> GetSubObjHits(const SubObjHitList& hits)
{
    std::vector<SubObjHit> result;
    result.reserve(static_cast<std::size_t>(hits.Count()));
    for (const MeshSubHitRec& record : hits)
        result.push_back({record.dist, record.index});
    return result;
}

bool HitTestPolygonMesh(const IPoint2& cursor, const IMaxPolygonMesh& mesh, const Matrix3& objectToWorld, ViewExp* view,
                        Geometry::SurfacePosition& out)
{
    if (view == nullptr)
    {
        TALVOR_ASSERT(view != nullptr);
        return false;
    }
    GraphicsWindow* window = view->getGW();
    // Must come before SubObjectHitTest, which projects the mesh's object-space vertices through
    // the window's current transform.
    window->setTransform(objectToWorld);

    HitRegion region;
    IPoint2 point = cursor;
    MakeHitRegion(region, POINT_REGION, kHitRegionCrossing, kHitRegionEpsilon, &point);

    MNMesh& hostMesh = mesh.GetMNMesh();
    // Completes the host mesh's derived topology before picking, so the host's mesh object can
    // change here although mesh is passed as const.
    hostMesh.FillInMesh();
    SubObjHitList hitList;
    if (!hostMesh.SubObjectHitTest(window, window->getMaterial(), &region, SUBHIT_MNFACES, hitList, 1))
        return false;
    const std::vector<SubObjHit> hits = GetSubObjHits(hitList);
    if (hits.empty())
        return false;

    // The host's own unsigned depths are compared, so that large depths stay apart; the first of equal
    // depths wins.
    SubObjHit nearest = hits.front();
    // With depths 9, 4, 4 the second record is kept, because the strict comparison does not
    // replace it with the third. As DWORDs, 0x80000001 stays farther than 5; read as a signed
    // number it would be negative and win.
    for (const SubObjHit& hit : hits)
        if (hit.distance < nearest.distance)
            nearest = hit;
    // The index goes straight into IntersectPolygon below, so it has to be in range for this mesh
    // first.
    if (nearest.face < 0 || nearest.face >= mesh.GetPolygonCount())
    {
        TALVOR_ASSERT_MESSAGE(nearest.face >= 0 && nearest.face < mesh.GetPolygonCount(),
                              "the host picked a face the mesh does not have");
        return false;
    }

    const ::Ray worldRay = view->MapScreenToWorldRay(static_cast<float>(cursor.x), static_cast<float>(cursor.y));
    const Matrix3 worldToObject = Inverse(objectToWorld);
    ::Ray objectRay;
    // The origin takes the translation, the direction does not. The direction is not renormalized
    // here: for an object scaled by 2, a unit world direction becomes one of length 0.5.
    objectRay.p = worldRay.p * worldToObject;
    objectRay.dir = VectorTransform(worldToObject, worldRay.dir);

    Geometry::PolygonMeshQueryContextT<float> context;
    const Geometry::PolygonMeshUtilitiesT<float> utilities(static_cast<const Geometry::IPolygonMeshT<float>&>(mesh));
    return utilities.IntersectPolygon(nearest.face, ToRay(objectRay), out, context, nullptr, true);
}

} // namespace Talvor::Plugins::Autodesk::Max
