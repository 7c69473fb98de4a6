#pragma once
// What Embree calls back during the queries of a scene: a filter that drops back-facing ray hits, and
// point-query callbacks that measure the exact closest point of each candidate triangle, shrink the
// search radius to it and record the best result. Only a strictly smaller distance replaces a result,
// so of equally distant triangles the first one seen stays. Instances are handled with the transforms
// and the similarity scale that Embree passes; distances and points are reported in world space.
// Every callback returns true when it shrank the query radius.

#include "Geometry/Native/RayTracing/ClosestPointResult.h"
#include "Geometry/Native/RayTracing/Float4.h"

#include <embree3/rtcore.h>

#include <vector>

namespace Talvor::RayTracing
{

template <typename T>
class GeometryMesh;
template <typename T>
class GeometryInstanced;

struct TriangleIndices;

// User data of every point query: the queried scene's slot tables and the result record. When the scene
// holds exactly one mesh, its buffers are given too, which spares each candidate the table lookups.
template <typename T, typename Result>
struct PointQueryUserData
{
    const std::vector<GeometryMesh<T>>* geometries = nullptr;
    const std::vector<GeometryInstanced<T>>* instances = nullptr;
    Result result;
    const Float4* singleMeshVertices = nullptr;
    const TriangleIndices* singleMeshIndices = nullptr;
};

// Keeps a hit only when dot(ray direction, Ng) < 0; a NaN product rejects.
void BackFaceFilter(const RTCFilterFunctionNArguments* args);

// Unsigned distance, instance-aware; user data PointQueryUserData<T, ClosestPointResult>.
template <typename T>
bool ClosestPointCallback(RTCPointQueryFunctionArguments* args);
// Like ClosestPointCallback, also records the weights; user data PointQueryUserData<T, ClosestPointWeightsResult>.
template <typename T>
bool ClosestPointWeightsCallback(RTCPointQueryFunctionArguments* args);
// Signed distance (positive on the side cross(p1 - p0, p2 - p0) points to, and in the triangle's
// plane), for scenes without instances.
template <typename T>
bool SignedClosestPointCallback(RTCPointQueryFunctionArguments* args);
// Signed distance, instance-aware.
template <typename T>
bool SignedInstanceClosestPointCallback(RTCPointQueryFunctionArguments* args);

// The closest point of triangle (a, b, c) to q.
Float4 ClosestPointOnTriangleSimd(const Float4& q, const Float4& a, const Float4& b, const Float4& c) noexcept;
// The same; u and v receive the weights of b and c (a weighs 1 - u - v).
Float4 ClosestPointAndWeightsOnTriangleSimd(const Float4& q, const Float4& a, const Float4& b, const Float4& c,
                                            float& u, float& v) noexcept;
// Squared distance from q to segment a-b; the clamped segment parameter goes to t when t is not null.
float ClosestPointOnSegmentSimd(const Float4& q, const Float4& a, const Float4& b, float* t = nullptr) noexcept;

} // namespace Talvor::RayTracing
