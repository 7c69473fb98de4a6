/*
 * Finds the exact closest point on candidate triangles during Embree point queries and filters
 * back-facing ray hits. The instance-aware callbacks are thin wrappers that pick a Kind and enter
 * InstanceAwareCallback, which sends candidates inside an instance to InstanceCandidate and
 * measures the others directly. A candidate counts only if it beats the current query radius; it
 * then becomes the new radius and overwrites the result in the user data, so the record and the
 * radius advance together. The triangle mathematics is shared by all callbacks through
 * ClosestPointInRegions.
 */
#include "Geometry/Native/RayTracing/PointQueryCallbacks.h"

#include "Geometry/Native/RayTracing/GeometryInstanced.h"
#include "Geometry/Native/RayTracing/GeometryMesh.h"

namespace Talvor::RayTracing
{

namespace
{

// The region method for the closest point of a triangle (Ericson, Real-Time Collision Detection, 5.1.5).
Float4 ClosestPointInRegions(const Float4& q, const Float4& a, const Float4& b, const Float4& c, float& u,
                             float& v) noexcept
{
    const Float4 ab = b - a;
    const Float4 ac = c - a;
    const Float4 ap = q - a;
    // The dot products d1 to d6 project q, seen from a, b and c in turn, onto the edges ab and ac.
    // The tests below need nothing else, and the corner regions are ruled out before the edges.
    const float d1 = Dot3(ab, ap);
    const float d2 = Dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        u = 0.0f;
        v = 0.0f;
        return a;
    }
    const Float4 bp = q - b;
    const float d3 = Dot3(ab, bp);
    const float d4 = Dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        u = 1.0f;
        v = 0.0f;
        return b;
    }
    const Float4 cp = q - c;
    const float d5 = Dot3(ab, cp);
    const float d6 = Dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        u = 0.0f;
        v = 1.0f;
        return c;
    }
    // vc is the unnormalised weight of c. When it is not positive, q projects onto or beyond edge
    // ab, and the signs of d1 and d3 confirm that it falls between a and b.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        // d1 - d3 equals the squared length of ab. With ab of length 2 and q projecting 0.5 along
        // it, d1 = 1 and d3 = -3, so t = 0.25.
        const float t = d1 / (d1 - d3);
        u = t;
        v = 0.0f;
        return a + t * ab;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float t = d2 / (d2 - d6);
        u = 0.0f;
        v = t;
        return a + t * ac;
    }
    const float va = d3 * d6 - d5 * d4;
    // d4 - d3 and d5 - d6 are the projections of q onto edge bc, measured from b and from c. Their
    // sum is its squared length, so t runs from b to c.
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f)
    {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        u = 1.0f - t;
        v = t;
        return b + t * (c - b);
    }
    // Here q projects inside the triangle, and dividing by the sum makes the weights add up to 1.
    // For a = (0,0,0), b = (1,0,0), c = (0,1,0) and q = (0.25,0.25,1), va = 0.5 and vb = vc =
    // 0.25, which gives the point (0.25,0.25,0).
    const float s = va + vb + vc;
    u = vb / s;
    v = vc / s;
    return a + u * ab + v * ac;
}

// Selects at compile time which result record is filled and whether the recorded distance carries
// a sign.
enum class Kind
{
    Unsigned,
    Weights,
    SignedInstance,
};

template <Kind K>
using ResultOf = std::conditional_t<K == Kind::Weights, ClosestPointWeightsResult, ClosestPointResult>;

struct Triangle
{
    Float4 p0, p1, p2;
};

template <typename T>
Triangle LoadTriangle(const GeometryMesh<T>& mesh, unsigned primID) noexcept
{
    const GeometryData<T>& data = *mesh.GetData();
    const TriangleIndices& t = data.indices[primID];
    return {data.vertices[t.v[0]], data.vertices[t.v[1]], data.vertices[t.v[2]]};
}

// The corners of a triangle of a mesh attached to the queried scene itself (not reached through an
// instance), where they lie in the vertex buffer.
struct TriangleCorners
{
    const Float4* p0;
    const Float4* p1;
    const Float4* p2;

    Triangle Load() const noexcept { return {*p0, *p1, *p2}; }
};

// With single-mesh buffers supplied, geomID is not consulted; otherwise it is the slot number in
// the geometry table. The returned pointers refer into the mesh's vertex buffer and own nothing.
template <typename T, typename Result>
TriangleCorners FindSceneTriangle(const PointQueryUserData<T, Result>& user, unsigned geomID, unsigned primID) noexcept
{
    const Float4* vertices = user.singleMeshVertices;
    const TriangleIndices* indices = user.singleMeshIndices;
    if (indices == nullptr)
    {
        const GeometryData<T>& data = *(*user.geometries)[geomID].GetData();
        vertices = data.vertices.get();
        indices = data.indices.get();
    }
    const TriangleIndices& t = indices[primID];
    return {vertices + t.v[0], vertices + t.v[1], vertices + t.v[2]};
}

// All arguments must be in the same space. Only the sign matters, so the normal is not normalised.
// A product of exactly zero counts as positive, which includes a q lying in the plane.
float SignOfSide(const Float4& q, const Float4& c, const Triangle& t) noexcept
{
    return Dot3(q - c, Cross3(t.p1 - t.p0, t.p2 - t.p0)) >= 0.0f ? 1.0f : -1.0f;
}

// Expects the point in world space and a distance that may already be signed; the query radius is
// left to the caller.
template <Kind K>
void Record(ResultOf<K>& result, const RTCPointQueryFunctionArguments& args, const Float4& point, float distance,
            unsigned instanceId, float u, float v) noexcept
{
    result.point = point;
    result.distance = distance;
    result.primID = args.primID;
    result.geomID = args.geomID;
    result.instID = instanceId;
    if constexpr (K == Kind::Weights)
    {
        result.u = u;
        result.v = v;
    }
}

// A candidate triangle inside an instance: measured in instance space when the instance transform is a
// similarity, else in world space, and reported in world space. Kept out of line so that the common
// case below stays small.
template <typename T, Kind K>
[[gnu::noinline]] bool InstanceCandidate(RTCPointQueryFunctionArguments* args)
{
    auto& user = *static_cast<PointQueryUserData<T, ResultOf<K>>*>(args->userPtr);
    const RTCPointQueryContext& context = *args->context;
    // The caller enters only with a non-empty instance stack, so the subtraction cannot wrap.
    const unsigned top = context.instStackSize - 1;
    const float* instanceToWorld = context.inst2world[top];
    const unsigned instanceId = context.instID[0];
    Triangle t = LoadTriangle((*user.instances)[instanceId].GetChildGeometry(args->geomID), args->primID);
    Float4 q{args->query->x, args->query->y, args->query->z, 0.0f};
    const float similarityScale = args->similarityScale;
    // A similarity scales all lengths equally, so moving the one query point into instance space
    // is enough. Any other transform distorts distances, and the three corners have to go to world
    // space instead.
    if (similarityScale > 0.0f)
        q = TransformPoint(context.world2inst[top], q);
    else
        t = {TransformPoint(instanceToWorld, t.p0), TransformPoint(instanceToWorld, t.p1),
             TransformPoint(instanceToWorld, t.p2)};

    float u = 0.0f;
    float v = 0.0f;
    const Float4 c = ClosestPointAndWeightsOnTriangleSimd(q, t.p0, t.p1, t.p2, u, v);
    float d = Length3(q - c);
    // The query radius is in world units. With a similarity scale of 0.5, an instance-space
    // distance of 3 is 6 in the world.
    if (similarityScale > 0.0f)
        d = d / similarityScale;
    // Written as a negation so that a NaN distance is rejected as well.
    if (!(d < args->query->radius))
        return false;
    args->query->radius = d;
    const Float4 world = similarityScale > 0.0f ? TransformPoint(instanceToWorld, c) : c;
    // The side is determined from q, c and t, which are still in one common space here; the
    // recorded point has been brought to world space separately.
    Record<K>(user.result, *args, world, K == Kind::SignedInstance ? d * SignOfSide(q, c, t) : d, instanceId, u, v);
    return true;
}

template <typename T, Kind K>
bool InstanceAwareCallback(RTCPointQueryFunctionArguments* args)
{
    if (args->context->instStackSize > 0) [[unlikely]]
        return InstanceCandidate<T, K>(args);

    // No instance: the similarity scale is 1 and the instance-to-world matrix the identity.
    auto& user = *static_cast<PointQueryUserData<T, ResultOf<K>>*>(args->userPtr);
    // Pointers suffice for the distance; the corners are copied by Load only when a signed kind
    // needs the normal.
    const TriangleCorners t = FindSceneTriangle(user, args->geomID, args->primID);
    const Float4 q{args->query->x, args->query->y, args->query->z, 0.0f};
    float u = 0.0f;
    float v = 0.0f;
    // Through the public function: inlined into the callback, the same code measured a third slower.
    const Float4 c = ClosestPointAndWeightsOnTriangleSimd(q, *t.p0, *t.p1, *t.p2, u, v);
    const float d = Length3(q - c);
    if (!(d < args->query->radius))
        return false;
    // The radius takes the unsigned distance even when the record below gets a negative one, since
    // later candidates are compared by magnitude.
    args->query->radius = d;
    Record<K>(user.result, *args, c, K == Kind::SignedInstance ? d * SignOfSide(q, c, t.Load()) : d,
              RTC_INVALID_GEOMETRY_ID, u, v);
    return true;
}

} // namespace

// Handles entry 0 alone; N serves as the stride of Embree's ray and hit arrays. A direction
// (0,0,-1) against Ng (0,0,2) gives -2, and the hit stays valid.
void BackFaceFilter(const RTCFilterFunctionNArguments* args)
{
    RTCRayN* ray = args->ray;
    RTCHitN* hit = args->hit;
    const unsigned n = args->N;
    const float product = RTCRayN_dir_x(ray, n, 0) * RTCHitN_Ng_x(hit, n, 0) +
                          RTCRayN_dir_y(ray, n, 0) * RTCHitN_Ng_y(hit, n, 0) +
                          RTCRayN_dir_z(ray, n, 0) * RTCHitN_Ng_z(hit, n, 0);
    args->valid[0] = product < 0.0f ? -1 : 0;
}

// The user pointer is cast without a check in these wrappers, so the query must pass the record
// type that belongs to the chosen callback.
template <typename T>
bool ClosestPointCallback(RTCPointQueryFunctionArguments* args)
{
    return InstanceAwareCallback<T, Kind::Unsigned>(args);
}

template <typename T>
bool ClosestPointWeightsCallback(RTCPointQueryFunctionArguments* args)
{
    return InstanceAwareCallback<T, Kind::Weights>(args);
}

template <typename T>
bool SignedInstanceClosestPointCallback(RTCPointQueryFunctionArguments* args)
{
    return InstanceAwareCallback<T, Kind::SignedInstance>(args);
}

// Ignores the instance stack and leaves instID as the caller set it. A triangle 2 away on its
// negative side sets the radius to 2 and the distance to -2.
template <typename T>
bool SignedClosestPointCallback(RTCPointQueryFunctionArguments* args)
{
    auto& user = *static_cast<PointQueryUserData<T, ClosestPointResult>*>(args->userPtr);
    const TriangleCorners corners = FindSceneTriangle(user, args->geomID, args->primID);
    const Triangle t = corners.Load();
    const Float4 q{args->query->x, args->query->y, args->query->z, 0.0f};
    const Float4 c = ClosestPointOnTriangleSimd(q, t.p0, t.p1, t.p2);
    const float d = Length3(q - c);
    if (!(d < args->query->radius))
        return false;
    args->query->radius = d;
    user.result.point = c;
    user.result.distance = d * SignOfSide(q, c, t);
    user.result.primID = args->primID;
    user.result.geomID = args->geomID;
    return true;
}

Float4 ClosestPointOnTriangleSimd(const Float4& q, const Float4& a, const Float4& b, const Float4& c) noexcept
{
    float u = 0.0f;
    float v = 0.0f;
    return ClosestPointInRegions(q, a, b, c, u, v);
}

Float4 ClosestPointAndWeightsOnTriangleSimd(const Float4& q, const Float4& a, const Float4& b, const Float4& c,
                                            float& u, float& v) noexcept
{
    return ClosestPointInRegions(q, a, b, c, u, v);
}

// For a = (0,0,0), b = (4,0,0) and q = (5,0,0) the parameter 20 / 16 = 1.25 is clamped to 1, and
// the result is 1.
float ClosestPointOnSegmentSimd(const Float4& q, const Float4& a, const Float4& b, float* t) noexcept
{
    const Float4 d = b - a;
    const float lengthSquared = LengthSquared3(d);
    // A segment of zero length is treated as the point a, which avoids dividing by zero.
    if (lengthSquared == 0.0f)
    {
        if (t != nullptr)
            *t = 0.0f;
        return LengthSquared3(q - a);
    }
    float s = Dot3(q - a, d) / lengthSquared;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    if (t != nullptr)
        *t = s;
    return LengthSquared3(q - (a + s * d));
}

// The callback templates are defined in this source file, so both scalar types are instantiated
// here for use elsewhere.
template bool ClosestPointCallback<float>(RTCPointQueryFunctionArguments*);
template bool ClosestPointCallback<double>(RTCPointQueryFunctionArguments*);
template bool ClosestPointWeightsCallback<float>(RTCPointQueryFunctionArguments*);
template bool ClosestPointWeightsCallback<double>(RTCPointQueryFunctionArguments*);
template bool SignedClosestPointCallback<float>(RTCPointQueryFunctionArguments*);
template bool SignedClosestPointCallback<double>(RTCPointQueryFunctionArguments*);
template bool SignedInstanceClosestPointCallback<float>(RTCPointQueryFunctionArguments*);
template bool SignedInstanceClosestPointCallback<double>(RTCPointQueryFunctionArguments*);

} // namespace Talvor::RayTracing
