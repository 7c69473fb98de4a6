/*
 * Finds where a ray meets a polygon mesh and reports the hit as a polygon index with a surface
 * coordinate. One path fills an Embree ray, lets the mesh's scene find the hit and converts the
 * hit point to a coordinate on the polygon. The other path tests polygons one by one with
 * IntersectRayTriangle, reusing a single Context for their corner data. In that second path a
 * triangle reports its barycentric pair and a quad its bilinear coordinate. A larger polygon is
 * cut into one sub-quad per corner, and the integer part of u names the corner.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Geometry/Native/RayTracing/Utilities.h"
#include "Geometry/Native/ScalarUtilities.h"
#include "Geometry/Native/SurfacePositionUtilities.h"

#include <embree3/rtcore.h>

#include <cmath>
#include <limits>

namespace Talvor::Geometry
{

namespace
{

// The bilinear coordinate of a point on the quad; a point without one (a bent or non-convex quad) takes
// the nearest point of the quad's outline rather than reporting a coordinate outside the quad.
template <typename T>
Matrix<2, 1, T> QuadCoordinate(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& q0, const Matrix<3, 1, T>& q1,
                               const Matrix<3, 1, T>& q2, const Matrix<3, 1, T>& q3)
{
    // The tolerance is the single-precision 0.001 in both variants.
    const Matrix<2, 1, T> uv = GetBilinearCoordinate(point, q0, q1, q2, q3, static_cast<T>(0.001f));
    if (uv[0] < T(0))
        return NearestQuadEdgeCoordinate(point, q0, q1, q2, q3);
    return uv;
}

// The surface coordinate (i + s, t) of a hit in the sub-quad of corner i. Where the sub-quad meets the next
// one (s = 1, the centre included) the single-precision sum would reach i + 1 and name the next corner's
// sub-quad, whose point at (0, t) lies elsewhere; the sum is kept just below i + 1 instead.
template <typename T>
Matrix<2, 1, float> SubQuadCoordinate(int i, const Matrix<2, 1, T>& st)
{
    const float next = static_cast<float>(i + 1);
    // For i = 2 and s = 1 the sum is 3, which becomes about 2.9999998. Rounding can also reach the
    // limit with s below 1: i = 4 and s = 0.99999994 add up to 5 in single precision.
    float u = static_cast<float>(i) + static_cast<float>(st[0]);
    if (u >= next)
        u = std::nextafter(next, 0.0f);
    return Matrix<2, 1, float>(u, static_cast<float>(st[1]));
}

// The point of the triangle's weights (1 - b1 - b2, b1, b2).
template <typename T>
Matrix<3, 1, T> TrianglePoint(const Matrix<2, 1, T>& b, const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& c1,
                              const Matrix<3, 1, T>& c2)
{
    const Matrix<3, 1, T> corners[3] = {a, c1, c2};
    return GetPointFromUvCoordinate(b, Span<const Matrix<3, 1, T>>(corners));
}

} // namespace

// Packs the ray in single precision and hands it to the RTCRayHit overload. The direction is taken
// as given, so distances count in multiples of its length.
template <typename T>
bool PolygonMeshUtilitiesT<T>::IntersectRay(const Vector& origin, const Vector& direction, SurfacePosition& out,
                                            bool cullBackFaces) const
{
    RTCRayHit rayHit;
    rayHit.ray.org_x = static_cast<float>(origin[0]);
    rayHit.ray.org_y = static_cast<float>(origin[1]);
    rayHit.ray.org_z = static_cast<float>(origin[2]);
    rayHit.ray.tnear = 0.0f;
    rayHit.ray.dir_x = static_cast<float>(direction[0]);
    rayHit.ray.dir_y = static_cast<float>(direction[1]);
    rayHit.ray.dir_z = static_cast<float>(direction[2]);
    rayHit.ray.time = 0.0f;
    // Together with tnear = 0 this admits hits from the origin onwards, up to the largest finite
    // float.
    rayHit.ray.tfar = std::numeric_limits<float>::max();
    rayHit.ray.mask = 0xFFFFFFFFu;
    rayHit.ray.id = 0;
    rayHit.ray.flags = 0;
    rayHit.hit.Ng_x = 0.0f;
    rayHit.hit.Ng_y = 0.0f;
    rayHit.hit.Ng_z = 0.0f;
    rayHit.hit.u = 0.0f;
    rayHit.hit.v = 0.0f;
    rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
    // Embree expects geomID to be invalid before a query and leaves it so on a miss; a stale value
    // would read as a hit.
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    for (unsigned& id : rayHit.hit.instID)
        id = RTC_INVALID_GEOMETRY_ID;
    return IntersectRay(rayHit, out, cullBackFaces);
}

// Expects a fully initialised rayHit, which the query updates in place. Without a scene or a hit
// the result is false and out keeps its value.
template <typename T>
bool PolygonMeshUtilitiesT<T>::IntersectRay(RTCRayHit& rayHit, SurfacePosition& out, bool cullBackFaces) const
{
    const RayTracing::Scene<T>* scene = meshConst_->GetScene();
    if (scene == nullptr || !scene->Intersect(rayHit, cullBackFaces))
        return false;
    const RayTracing::GeometryMesh<T>& geometry = scene->GetGeometry(rayHit.hit.geomID);
    // The scene reports the primitive it hit; the geometry maps that back to the polygon, whose
    // corners then define the coordinate.
    const int polygon = geometry.GetFaceIndex(static_cast<int>(rayHit.hit.primID));
    CornerBuffer<Float4> buffer;
    const Span<Float4> corners = buffer.Get(geometry.GetFaceVertexCount(polygon));
    geometry.CopyFaceVertexPositions(polygon, corners);
    const RTCRay& ray = rayHit.ray;
    // After a hit Embree leaves the hit distance in tfar, so this is the hit point. With org_x =
    // 1, dir_x = 2 and tfar = 3, x is 7.
    const Float4 point{ray.org_x + ray.tfar * ray.dir_x, ray.org_y + ray.tfar * ray.dir_y,
                       ray.org_z + ray.tfar * ray.dir_z, 0.0f};
    out = SurfacePosition{polygon, RayTracing::GetUvCoordinate(point, Span<const Float4>(corners), 0.001f)};
    return true;
}

// Tests the whole line of the ray against one polygon, so the distance can be negative and the
// caller must check its sign. The distance is written on a hit only, while out.faceIndex is
// already set before the corners are tested.
template <typename T>
bool PolygonMeshUtilitiesT<T>::IntersectPolygon(int polygon, const Ray<3, T>& ray, SurfacePosition& out,
                                                Context& context, T* distance, bool cullBackFaces) const
{
    // Corner normals are requested only for culling, the one step here that reads them.
    context.Validate(*meshConst_, polygon, true, cullBackFaces);
    if (cullBackFaces)
    {
        Vector mean = Vector::Zero();
        for (const Vector& normal : context.cornerNormals)
            mean += normal;
        if (!context.cornerNormals.empty())
            mean /= static_cast<T>(context.cornerNormals.size());
        // A mean normal pointing along the ray means the polygon is seen from behind. The negated
        // comparison also rejects a NaN. With no corner normals the mean stays zero, the product
        // is 0 and the polygon is kept.
        if (!(Dot(mean, ray.direction) < T(1e-5)))
            return false;
    }
    out.faceIndex = polygon;

    const std::vector<Vector>& p = context.cornerPositions;
    const int n = static_cast<int>(p.size());
    Vector2 b;
    T t = T(0);
    // Captures t by reference, so it passes on the distance written by the latest successful
    // triangle test.
    const auto report = [&](const Vector2& coordinate)
    {
        out.surfaceCoordinate =
            Matrix<2, 1, float>(static_cast<float>(coordinate[0]), static_cast<float>(coordinate[1]));
        if (distance != nullptr)
            *distance = t;
        return true;
    };

    if (n == 3)
    {
        // The pair b holds the weights of p[1] and p[2], which is already the triangle's surface
        // coordinate. The test is two-sided because culling has been settled above by the normals.
        if (!IntersectRayTriangle(ray, p[0], p[1], p[2], &b, &t, false))
            return false;
        return report(b);
    }
    if (n == 4)
    {
        Vector point;
        // The quad is split along the diagonal from p[0] to p[2]. The weights belong to one half
        // only, so they are turned into a point first and that point into a coordinate of the
        // whole quad.
        if (IntersectRayTriangle(ray, p[0], p[1], p[2], &b, &t, false))
            point = TrianglePoint(b, p[0], p[1], p[2]);
        else if (IntersectRayTriangle(ray, p[2], p[3], p[0], &b, &t, false))
            point = TrianglePoint(b, p[2], p[3], p[0]);
        else
            return false;
        return report(QuadCoordinate(point, p[0], p[1], p[2], p[3]));
    }
    if (n <= 0)
        return false;

    Vector centre = Vector::Zero();
    for (const Vector& corner : p)
        centre += corner;
    centre /= static_cast<T>(n);
    for (int i = 0; i < n; ++i)
    {
        const Vector& corner = p[static_cast<std::size_t>(i)];
        // The sub-quad of a corner runs corner, midpoint to the next corner, centre, midpoint to
        // the previous corner. For n = 5 and i = 0 these midpoints lie on the edges p0-p1 and
        // p4-p0; adding n - 1 instead of subtracting 1 keeps the index from going negative.
        const Vector m1 = T(0.5) * (corner + p[static_cast<std::size_t>((i + 1) % n)]);
        const Vector m0 = T(0.5) * (p[static_cast<std::size_t>((i + n - 1) % n)] + corner);
        Vector point;
        if (IntersectRayTriangle(ray, corner, m1, centre, &b, &t, false))
            point = TrianglePoint(b, corner, m1, centre);
        else if (IntersectRayTriangle(ray, centre, m0, corner, &b, &t, false))
            point = TrianglePoint(b, centre, m0, corner);
        else
            continue;
        out.surfaceCoordinate = SubQuadCoordinate(i, QuadCoordinate(point, corner, m1, centre, m0));
        if (distance != nullptr)
            *distance = t;
        return true;
    }
    return false;
}

// Tries the polygons in index order without using the scene. With findNearest the smallest
// non-negative distance wins, and equal distances keep the lower index; without it the first
// polygon hit ends the search. On a miss out and distance stay untouched.
template <typename T>
bool PolygonMeshUtilitiesT<T>::IntersectRay(const Ray<3, T>& ray, SurfacePosition& out, T* distance, bool cullBackFaces,
                                            bool findNearest) const
{
    if (meshConst_->GetPolygonCount() < 1)
        return false;
    T best = LargestValue<T>();
    bool found = false;
    Context context;
    for (int i = 0; i < meshConst_->GetPolygonCount(); ++i)
    {
        // A local result keeps a rejected or farther polygon from overwriting the best hit in out.
        SurfacePosition hit;
        T d = T(0);
        // The polygon test is unbounded; a hit behind the origin is no hit of the ray.
        if (!IntersectPolygon(i, ray, hit, context, &d, cullBackFaces) || d < T(0))
            continue;
        found = true;
        if (d < best)
        {
            out = hit;
            best = d;
        }
        if (!findNearest)
            break;
    }
    if (!found)
        return false;
    if (distance != nullptr)
        *distance = best;
    return true;
}

// Instantiates the members defined in this source file; members defined elsewhere need the same
// lines next to their own definitions.
template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
