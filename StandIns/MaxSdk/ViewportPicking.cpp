// The stand-in host's face picking: the view's ray under the region's point against each face's triangles.

#include "SubObjHitList.h"
#include "ViewportState.h"
#include "mnmesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace
{

// The ray parameter where it meets the triangle from either side, or nothing.
std::optional<float> IntersectTriangle(const Ray& ray, const Point3& a, const Point3& b, const Point3& c)
{
    // Solves ray.p + t * dir = a + u * e1 + v * e2 by the Möller-Trumbore method, with ^ as cross
    // and % as dot product. The hit is inside when u and v are not negative and add up to at most
    // 1.
    const Point3 e1 = b - a;
    const Point3 e2 = c - a;
    const Point3 p = ray.dir ^ e2;
    const float det = e1 % p;
    // Near zero the ray runs parallel to the triangle, or the triangle has no area. Only the size
    // is tested, so triangles seen from behind count too.
    if (std::abs(det) < 1e-12f)
        return std::nullopt;
    const float inv = 1.0f / det;
    const Point3 s = ray.p - a;
    const float u = (s % p) * inv;
    if (u < 0.0f || u > 1.0f)
        return std::nullopt;
    const Point3 q = s ^ e1;
    const float v = (ray.dir % q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return std::nullopt;
    const float t = (e2 % q) * inv;
    // Negated so that a NaN is rejected along with hits behind the ray's start.
    if (!(t >= 0.0f))
        return std::nullopt;
    return t;
}

// The host's depth measure: thousandths of a world unit along the ray, saturated.
DWORD DepthMeasure(float t)
{
    const double scaled = std::round(static_cast<double>(t) * 1000.0);
    // Converting a value beyond DWORD's range would be undefined, so it becomes the maximum, as
    // does a NaN. A distance of 1.5 gives 1500.
    if (!(scaled < static_cast<double>(std::numeric_limits<DWORD>::max())))
        return std::numeric_limits<DWORD>::max();
    return static_cast<DWORD>(scaled);
}

} // namespace

BOOL MNMesh::SubObjectHitTest(GraphicsWindow* gw, Material* ma, HitRegion* hr, DWORD flags, SubObjHitList& hitList,
                              int numMat)
{
    Talvor::MaxSdkDetail::ViewportState& state = Talvor::MaxSdkDetail::GetViewportState();
    Talvor::FaceHitTestCall call;
    call.region = hr != nullptr ? *hr : HitRegion();
    call.flags = flags;
    call.material = ma;
    call.materialCount = numMat;
    call.transform = gw != nullptr ? gw->getTransform() : Matrix3();

    // The list may already hold hits from earlier calls; only the increase belongs to this one.
    const int before = hitList.Count();
    // Scripted hits replace the geometry and need neither window nor region. An empty script still
    // counts as set and yields no hits.
    if ((flags & SUBHIT_MNFACES) != 0 && state.faceHits)
    {
        for (const auto& [distance, face] : *state.faceHits)
            hitList.AddHit(distance, face);
    }
    else if ((flags & SUBHIT_MNFACES) != 0 && gw != nullptr && hr != nullptr)
    {
        const Ray ray =
            ViewportAccess::View().MapScreenToWorldRay(static_cast<float>(hr->pt.x), static_cast<float>(hr->pt.y));
        Tab<int> corners;
        for (int f = 0; f < FNum(); ++f)
        {
            const MNFace& face = faces_[f];
            if (face.GetFlag(MN_DEAD))
                continue;
            face.GetTriangles(corners);
            std::optional<float> nearest;
            // The corners index face.vtx, which in turn gives the mesh's vertices. The window's
            // transform takes these to world space, where the ray is.
            for (int k = 0; k + 2 < corners.Count(); k += 3)
            {
                const Point3 a = P(face.vtx.at(corners[k])) * call.transform;
                const Point3 b = P(face.vtx.at(corners[k + 1])) * call.transform;
                const Point3 c = P(face.vtx.at(corners[k + 2])) * call.transform;
                // A ray can strike several triangles of one face, on a shared diagonal or where
                // the face is bent. Keeping the smallest t gives one hit per face.
                if (const std::optional<float> t = IntersectTriangle(ray, a, b, c); t && (!nearest || *t < *nearest))
                    nearest = t;
            }
            if (nearest)
                hitList.AddHit(DepthMeasure(*nearest), f);
        }
    }
    call.hitCount = hitList.Count() - before;
    // Recorded even when nothing was hit or an argument was null.
    state.hitTests.push_back(call);
    return call.hitCount > 0 ? TRUE : FALSE;
}
