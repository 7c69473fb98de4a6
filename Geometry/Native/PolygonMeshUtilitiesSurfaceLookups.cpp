/*
 * Answers single queries about a mesh surface: the triangle and weights behind a polygon position,
 * the surface position closest to a point, a frame on a triangle, and whether a ray is blocked.
 * The closest-point and occlusion queries go through the mesh's ray tracing scene and report
 * nothing found when there is none. The other two work on the mesh's own corner data.
 * IntersectRayTriangle stands apart from the mesh and is the test that the polygon intersection
 * code builds on.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Geometry/Native/RayTracing/Utilities.h"
#include "Geometry/Native/SurfacePositionUtilities.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Talvor::Geometry
{

// Writes three vertex indices and their weights. Larger polygons are searched as a fan around
// corner 0. A negative maxSquaredDistance selects the closest fan triangle; otherwise the first
// one within that squared distance is taken, and if none is, the failure is reported and
// std::logic_error thrown.
template <typename T>
void PolygonMeshUtilitiesT<T>::GetBarycentricCoordinateAndTriangle(const SurfacePosition& surfacePosition,
                                                                   int triangle[3], Vector& weights, Context& context,
                                                                   T maxSquaredDistance) const
{
    const int face = surfacePosition.faceIndex;
    // Vertex indices are enough for a triangle, so corner positions are requested later, for other
    // polygons only.
    if (!context.Validate(*meshConst_, face, false, false))
    {
        ReportAssertionFailure(GetAssertionHandler(),
                               TALVOR_MESH_UTILITIES_LOCATION("GetBarycentricCoordinateAndTriangle"),
                               "context.Validate( meshConst_, static_cast<int>( surfacePosition.faceIndex ), false, "
                               "false )",
                               "");
        return;
    }
    const T u = static_cast<T>(surfacePosition.surfaceCoordinate[0]);
    const T v = static_cast<T>(surfacePosition.surfaceCoordinate[1]);
    if (context.cornerVertexIndices.size() == 3)
    {
        for (int k = 0; k < 3; ++k)
            triangle[k] = context.cornerVertexIndices[static_cast<std::size_t>(k)];
        weights = Vector(T(1) - u - v, u, v);
        return;
    }

    if (!context.Validate(*meshConst_, face, true, false))
    {
        ReportAssertionFailure(GetAssertionHandler(),
                               TALVOR_MESH_UTILITIES_LOCATION("GetBarycentricCoordinateAndTriangle"),
                               "context.Validate( meshConst_, static_cast<int>( surfacePosition.faceIndex ), true, "
                               "false )",
                               "");
        return;
    }
    const std::vector<Vector>& p = context.cornerPositions;
    const std::vector<int>& indices = context.cornerVertexIndices;
    double best = std::numeric_limits<double>::max();
    // A polygon of fewer than three corners has no fan triangle (and maybe no first corner) to look at.
    const bool hasFan = p.size() >= 3;
    // The search runs in double precision even on a float mesh. Without a fan the loop below does
    // not run, so a negative limit returns with triangle and weights unchanged.
    const Vector3d point64 =
        hasFan ? GetPointFromUvCoordinate(Vector2(u, v), Span<const Vector>(p)).template Cast<double>()
               : Vector3d::Zero();
    const Vector3d p0 = hasFan ? p[0].template Cast<double>() : Vector3d::Zero();
    for (std::size_t k = 1; k + 1 < p.size(); ++k)
    {
        Vector2d st;
        const double d2 =
            ClosestPointOnTriangle(point64, p0, p[k].template Cast<double>(), p[k + 1].template Cast<double>(), &st);
        // The strict comparison keeps the earlier triangle when two are equally close, as for a
        // point on their shared edge.
        const bool take = maxSquaredDistance < T(0) ? d2 < best : d2 <= static_cast<double>(maxSquaredDistance);
        if (take)
        {
            triangle[0] = indices[0];
            triangle[1] = indices[k];
            triangle[2] = indices[k + 1];
            // st holds the weights of corners k and k + 1, and corner 0 gets the rest: (0.25, 0.5)
            // gives (0.25, 0.25, 0.5).
            weights = Vector(static_cast<T>(1.0 - st[0] - st[1]), static_cast<T>(st[0]), static_cast<T>(st[1]));
            if (!(maxSquaredDistance < T(0)))
                return;
        }
        // Updated after the comparison above, which needs the previous best. It also supplies the
        // distance in the failure message.
        best = std::min(best, d2);
    }
    if (maxSquaredDistance < T(0))
        return;

    const std::string message = fmt::format("Point too far from polygon, distance is {}. Acceptable value is {}.",
                                            std::sqrt(best), std::sqrt(static_cast<double>(maxSquaredDistance)));
    ReportAssertionFailure(GetAssertionHandler(), TALVOR_MESH_UTILITIES_LOCATION("GetBarycentricCoordinateAndTriangle"),
                           nullptr, message.c_str());
    // Reached when the assertion handler returns, so the caller does not go on with unset weights.
    throw std::logic_error("Assert failed");
}

// The search radius is unlimited. A face index of -1 means that no position was found.
template <typename T>
SurfacePosition PolygonMeshUtilitiesT<T>::GetClosestSurfacePosition(const Vector& point) const
{
    const SurfacePosition none{-1, {0.0f, 0.0f}};
    const RayTracing::Scene<T>* scene = meshConst_->GetScene();
    if (scene == nullptr)
        return none;
    const RayTracing::ClosestPointResult result =
        scene->FindClosestPoint(point, nullptr, std::numeric_limits<T>::infinity());
    // Nothing found (a scene without triangles) or a point on an instance: no polygon of this mesh.
    if (!result.IsFound() || result.instID != RTC_INVALID_GEOMETRY_ID)
        return none;
    const RayTracing::GeometryMesh<T>& geometry = scene->GetGeometry(result.geomID);
    const int polygon = geometry.GetFaceIndex(static_cast<int>(result.primID));
    CornerBuffer<Float4> buffer;
    const Span<Float4> corners = buffer.Get(geometry.GetFaceVertexCount(polygon));
    geometry.CopyFaceVertexPositions(polygon, corners);
    return SurfacePosition{polygon, RayTracing::GetUvCoordinate(result.point, Span<const Float4>(corners), 0.001f)};
}

// Builds a frame at the weighted point of a triangle, facing along the blended vertex normals. The
// weights must point to three values, and the triangle index is not checked here. The optional up
// receives the direction of the first edge, as handed to LookAt.
template <typename T>
typename PolygonMeshUtilitiesT<T>::Transform
PolygonMeshUtilitiesT<T>::GetSurfaceTransform(int triangle, const T* weights, Vector* up) const
{
    int indices[3];
    meshConst_->GetTriangleVertexIndices(triangle, 1, indices);
    Vector normals[3];
    Vector positions[3];
    for (int k = 0; k < 3; ++k)
    {
        meshConst_->GetVertexNormals(indices[k], 1, &normals[k]);
        meshConst_->GetVertexPositions(indices[k], 1, &positions[k]);
    }
    const Vector upDirection = NormalizedCopy<T>(positions[1] - positions[0]);
    // A blend of unit normals is shorter than one where they differ: halves of two perpendicular
    // normals have length 0.707, so it is normalised again.
    const Vector direction =
        NormalizedCopy<T>(weights[0] * normals[0] + weights[1] * normals[1] + weights[2] * normals[2]);
    const Vector origin = weights[0] * positions[0] + weights[1] * positions[1] + weights[2] * positions[2];
    const Transform frame = Transform::LookAt(origin, direction, upDirection);
    if (up != nullptr)
        *up = upDirection;
    return frame;
}

// Without a scene nothing blocks the ray. The ray is not const because Embree's occlusion queries
// report their result in its tfar.
template <typename T>
bool PolygonMeshUtilitiesT<T>::IsOccluded(RTCRay& ray, bool cullBackFaces) const
{
    const RayTracing::Scene<T>* scene = meshConst_->GetScene();
    return scene != nullptr && scene->IsOccluded(ray, cullBackFaces);
}

// Solves origin + t * direction = c0 + u * e1 + v * e2 by the Moeller-Trumbore method. t counts in
// multiples of the direction's length and may be negative, as hits behind the origin are not
// rejected. uv and t may be null and are written on a hit only. For the corners (0, 0, 0), (1, 0,
// 0), (0, 1, 0) and a ray from (0.25, 0.25, 1) along (0, 0, -1), det is 1, uv is (0.25, 0.25) and
// t is 1.
template <typename T>
bool IntersectRayTriangle(const Ray<3, T>& ray, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                          const Matrix<3, 1, T>& c2, Matrix<2, 1, T>* uv, T* t, bool oneSided)
{
    // The single-precision constant is widened, so both variants compare against the same value.
    const double epsilon = static_cast<double>(1e-5f);
    const Matrix<3, 1, T> e1 = c1 - c0;
    const Matrix<3, 1, T> e2 = c2 - c0;
    const Matrix<3, 1, T> p = Cross(ray.direction, e2);
    const double det = static_cast<double>(Dot(e1, p));
    const Matrix<3, 1, T> q0 = ray.origin - c0;
    double u = 0.0;
    double v = 0.0;
    double distance = 0.0;
    if (oneSided)
    {
        // det is positive when the ray runs against the normal e1 x e2, so this rejects back faces
        // as well as nearly parallel rays.
        if (det < epsilon)
            return false;
        // With det known to be positive, the bounds can be checked against it before any division.
        const double U = static_cast<double>(Dot(q0, p));
        if (U < 0.0 || U > det)
            return false;
        const Matrix<3, 1, T> q = Cross(q0, e1);
        const double V = static_cast<double>(Dot(ray.direction, q));
        if (V < 0.0 || U + V > det)
            return false;
        u = U / det;
        v = V / det;
        distance = static_cast<double>(Dot(e2, q)) / det;
    }
    else
    {
        // Both signs of det are accepted here, so only nearly parallel rays are dropped. A
        // negative det would reverse the comparisons used above, so u and v are divided first.
        if (-epsilon < det && det < epsilon)
            return false;
        u = static_cast<double>(Dot(q0, p)) / det;
        if (u < 0.0 || u > 1.0)
            return false;
        const Matrix<3, 1, T> q = Cross(q0, e1);
        v = static_cast<double>(Dot(ray.direction, q)) / det;
        if (v < 0.0 || u + v > 1.0)
            return false;
        distance = static_cast<double>(Dot(e2, q)) / det;
    }
    if (uv != nullptr)
        *uv = Matrix<2, 1, T>(static_cast<T>(u), static_cast<T>(v));
    if (t != nullptr)
        *t = static_cast<T>(distance);
    return true;
}

// The intersection source calls this function while its definition is here, so both variants must
// be instantiated explicitly.
template bool IntersectRayTriangle<float>(const Ray<3, float>&, const Matrix<3, 1, float>&, const Matrix<3, 1, float>&,
                                          const Matrix<3, 1, float>&, Matrix<2, 1, float>*, float*, bool);
template bool IntersectRayTriangle<double>(const Ray<3, double>&, const Matrix<3, 1, double>&,
                                           const Matrix<3, 1, double>&, const Matrix<3, 1, double>&,
                                           Matrix<2, 1, double>*, double*, bool);

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
