/*
 * Answers ray and nearest-point queries against an Embree scene whose attached geometries are
 * mirrored in two tables indexed by geometry id. Attaching fills a slot and registers the scene
 * with the geometry's shared data, so a later change there can set the dirty flag; Commit must
 * then run before queries see it. Nearest-point overloads reduce their input to a Float4, run a
 * point query whose callback fills a user-data block, and return that record or turn it into a
 * polygon position. Slots, registrations and links from parent instances hold raw scene pointers
 * or depend on them, so moving and destroying a scene must update them all.
 */
#include "Geometry/Native/RayTracing/Scene.h"

#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/RayTracing/Device.h"
#include "Geometry/Native/RayTracing/PointQueryCallbacks.h"
#include "Geometry/Native/RayTracing/Utilities.h"
#include "NativeTools/AssertionHandler.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>

namespace Talvor::RayTracing
{

namespace
{

// One counter for scenes of both precisions; atomic so that scenes built on several threads never
// share an id.
std::atomic<int> NextSceneId{0};

// The tolerance of surface coordinates of query results.
constexpr float UvTolerance = 0.001f;

// Narrows the three coordinates to float. The fourth component is set to 0 and RunPointQuery does
// not read it.
template <typename S>
Float4 ToFloat4(const Geometry::Matrix<3, 1, S>& p) noexcept
{
    return {static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()), 0.0f};
}

template <typename T>
Geometry::Matrix<3, 1, T> FromFloat4(const Float4& p) noexcept
{
    return Geometry::Matrix<3, 1, T>(static_cast<T>(p.x), static_cast<T>(p.y), static_cast<T>(p.z));
}

// The transform applied in T, then narrowed.
template <typename T>
Float4 TransformThenNarrow(const Geometry::Matrix<3, 4, T>& transform, const Geometry::Matrix<3, 1, T>& point) noexcept
{
    return ToFloat4(transform * point);
}

// Point and transform narrowed first, the product taken in float.
template <typename T>
Float4 NarrowThenTransform(const Geometry::Matrix<3, 4, T>& transform, const Geometry::Matrix<3, 1, T>& point) noexcept
{
    // In double, x = 16777217 with a translation of -16777216 gives 0 here, because float rounds
    // 16777217 to 16777216 first; TransformThenNarrow gives 1 for the same input. The two helpers
    // are therefore not interchangeable far from the origin.
    return ToFloat4(transform.template Cast<float>() * point.template Cast<float>());
}

Float4 TransformInFloat(const Float4x4& transform, const Geometry::Matrix<3, 1, float>& point) noexcept
{
    return TransformPoint(transform, ToFloat4(point));
}

// A point query at the point within radius; the callback records its result in the user data.
template <typename UserData>
void RunPointQuery(RTCScene scene, const Float4& point, float radius, RTCPointQueryFunction callback, UserData& user)
{
    RTCPointQuery query;
    query.x = point.x;
    query.y = point.y;
    query.z = point.z;
    query.time = 0.0f;
    // Embree lets a callback shrink the radius while the tree is traversed, so the query is a
    // local built afresh for every call and never shared between threads.
    query.radius = radius;
    RTCPointQueryContext context;
    // Embree requires an initialised context, since this empties the instance stack it fills while
    // descending into instances.
    rtcInitPointQueryContext(&context);
    rtcPointQuery(scene, &query, &context, callback, &user);
}

// Attaches the geometry to the Embree scene and keeps a copy in the slot of the id Embree assigns,
// registered with the scene; when that fails, the attachment is undone.
template <typename T, typename SlotGeometry>
void AttachToSlot(Scene<T>& scene, RTCScene handle, std::vector<SlotGeometry>& slots, SlotGeometry& geometry)
{
    // Ids are shared by both tables, so each can have gaps. With a mesh at id 0 and then an
    // instance at id 1, the instance table grows to two slots and its slot 0 stays empty.
    const unsigned id = rtcAttachGeometry(handle, geometry.GetHandle());
    try
    {
        if (id >= slots.size())
            slots.resize(static_cast<std::size_t>(id) + 1);
        // The slot is filled before the scene is registered, so the handler below has to clear it
        // if registration throws.
        slots[id] = geometry;
        geometry.RegisterScene(&scene);
    }
    catch (...)
    {
        // The resize itself may have thrown, in which case the slot does not exist and only the
        // Embree attachment has to be undone.
        if (id < slots.size())
            slots[id] = SlotGeometry();
        rtcDetachGeometry(handle, id);
        throw;
    }
}

// Corner positions of one polygon without a heap allocation for the usual corner counts.
class CornerBuffer
{
public:
    // Returns storage for count corners without clearing it. The pointer holds until the next
    // Resize; 16 corners still fit inline, 17 go to the heap.
    Float4* Resize(int count)
    {
        count_ = count;
        if (count <= static_cast<int>(inline_.size()))
            return inline_.data();
        heap_.resize(static_cast<std::size_t>(count));
        return heap_.data();
    }
    Span<const Float4> GetSpan() const noexcept
    {
        // Must make the same choice as Resize, or the span would show the storage that was not
        // filled.
        return {count_ <= static_cast<int>(inline_.size()) ? inline_.data() : heap_.data(), count_};
    }

private:
    std::array<Float4, 16> inline_;
    std::vector<Float4> heap_;
    int count_ = 0;
};

} // namespace

template <typename T>
Scene<T>::Scene()
    : id_(NextSceneId.fetch_add(1, std::memory_order_relaxed)), scene_(rtcNewScene(GetDevice().GetDeviceHandle())),
      pointQueryFunction_(SignedClosestPointCallback<T>)
{
    // Without this flag Embree ignores a filter set in the intersect context, and the
    // cullBackFaces option of Intersect and IsOccluded would have no effect.
    rtcSetSceneFlags(scene_.get(), RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
}

// Registries and parent instances know a scene by its address, so taking over the members is not
// enough: each of those pointers has to be moved from the old object to this one. The id is kept,
// which leaves the ids stored in the registrations correct.
template <typename T>
Scene<T>::Scene(Scene&& other) noexcept
    : id_(other.id_), scene_(std::move(other.scene_)), isDirty_(true), geometries_(std::move(other.geometries_)),
      instances_(std::move(other.instances_)), pointQueryFunction_(other.pointQueryFunction_),
      parentInstances_(std::move(other.parentInstances_))
{
    other.geometries_.clear();
    other.instances_.clear();
    other.parentInstances_.clear();
    // From here on a change to one of these geometries marks the new object dirty instead of the
    // moved-from one.
    for (GeometryMesh<T>& geometry : geometries_)
        geometry.ReplaceScene(&other, this);
    for (GeometryInstanced<T>& instance : instances_)
        instance.ReplaceScene(&other, this);
    for (const auto& parent : parentInstances_)
    {
        // The list holds weak pointers, so an instance that has already gone away fails to lock
        // and is skipped.
        if (const auto data = parent.lock())
            data->childScene = this;
    }
}

// Withdraws every raw pointer to this scene before its resources go. A registration left behind
// would make a later geometry commit write the dirty flag of a destroyed object.
template <typename T>
Scene<T>::~Scene()
{
    for (GeometryMesh<T>& geometry : geometries_)
        geometry.UnregisterScene(this);
    for (GeometryInstanced<T>& instance : instances_)
        instance.UnregisterScene(this);
    for (const auto& parent : parentInstances_)
    {
        // The instance is cleared only if it still points here, so a link that meanwhile leads to
        // another scene is left alone.
        if (const auto data = parent.lock(); data && data->childScene == this)
            data->childScene = nullptr;
    }
    // Members are destroyed in reverse order of declaration, which would release the slots ahead
    // of the scene. These explicit resets give up the scene handle first and the geometries after
    // it.
    scene_ = SceneHandle();
    instances_.clear();
    geometries_.clear();
}

template <typename T>
void Scene<T>::RequireScene() const
{
    if (!scene_) [[unlikely]]
        ThrowAssertionFailure("scene_ != nullptr", "", TALVOR_SOURCE_LOCATION());
}

template <typename T>
void Scene<T>::AttachGeometry(GeometryMesh<T>& mesh)
{
    RequireScene();
    AttachToSlot(*this, scene_.get(), geometries_, mesh);
    isDirty_ = true;
}

template <typename T>
void Scene<T>::AttachInstance(GeometryInstanced<T>& instance)
{
    RequireScene();
    AttachToSlot(*this, scene_.get(), instances_, instance);
    // The plain callback is replaced for the rest of the scene's life: nothing sets it back, and
    // DetachAll leaves the instances attached as well. It changes only after the attachment has
    // succeeded.
    pointQueryFunction_ = SignedInstanceClosestPointCallback<T>;
    isDirty_ = true;
}

template <typename T>
void Scene<T>::DetachAll()
{
    RequireScene();
    // The test comes before the decrement, so the unsigned index never wraps inside the body:
    // three slots are visited as 2, 1, 0 and an empty table is not entered.
    for (std::size_t id = geometries_.size(); id-- > 0;)
    {
        // An empty slot is a gap whose id may belong to an instance. With meshes at 0 and 2 and an
        // instance at 1, detaching id 1 here would remove the instance.
        if (!geometries_[id].IsEmpty())
        {
            rtcDetachGeometry(scene_.get(), static_cast<unsigned>(id));
            // Has to precede the reset of the slot, because the registry is reached through the
            // data pointer that the reset drops.
            geometries_[id].UnregisterScene(this);
            geometries_[id] = GeometryMesh<T>();
        }
    }
    geometries_.clear();
    isDirty_ = true;
}

template <typename T>
bool Scene<T>::Commit()
{
    RequireScene();
    // A clean scene returns early and leaves its parents untouched, so calling this repeatedly is
    // cheap.
    if (!isDirty_)
        return false;
    rtcCommitScene(scene_.get());
    isDirty_ = false;
    std::erase_if(parentInstances_, [](const auto& parent) { return parent.expired(); });
    // An outer scene was built around the old contents of this one, so it needs a commit of its
    // own. Commit inner scenes first: committing the outer one first would leave it dirty again.
    // Only the direct parents are marked here; theirs follow when they commit.
    for (const auto& parent : parentInstances_)
    {
        if (const auto data = parent.lock())
            data->scenes.MarkDirty();
    }
    return true;
}

template <typename T>
void Scene<T>::SetBuildQuality(RTCBuildQuality quality)
{
    RequireScene();
    // Embree applies the quality at the next commit, which is why the scene becomes dirty.
    rtcSetSceneBuildQuality(scene_.get(), quality);
    isDirty_ = true;
}

template <typename T>
const GeometryMesh<T>& Scene<T>::GetGeometry(unsigned geometryId) const
{
    // An id inside the table can still name an empty slot, where an instance took that id; the
    // check covers the range only.
    TALVOR_REQUIRE(geometryId < geometries_.size(), "");
    return geometries_[geometryId];
}

template <typename T>
void Scene<T>::AddParentInstance(const std::shared_ptr<typename GeometryInstanced<T>::Data>& instance)
{
    // Pruning on each addition keeps the list from growing when instances come and go without a
    // commit in between.
    std::erase_if(parentInstances_, [](const auto& parent) { return parent.expired(); });
    parentInstances_.push_back(instance);
}

template <typename T>
bool Scene<T>::Intersect(RTCRayHit& rayHit, bool cullBackFaces) const
{
    RequireScene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    // Set after the initialisation, which resets the filter along with the other fields.
    context.filter = cullBackFaces ? BackFaceFilter : nullptr;
    rtcIntersect1(scene_.get(), &context, &rayHit);
    // Embree writes geomID only on a hit, so the value preset by the caller survives a miss and
    // tells the two apart.
    return rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

template <typename T>
bool Scene<T>::IsOccluded(RTCRay& ray, bool cullBackFaces) const
{
    RequireScene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    context.filter = cullBackFaces ? BackFaceFilter : nullptr;
    rtcOccluded1(scene_.get(), &context, &ray);
    // Embree sets tfar to minus infinity when something blocks the ray and otherwise leaves it. A
    // ray with tfar 10 keeps 10 and yields false. After a blocked test tfar must be set again
    // before the ray is reused.
    return ray.tfar <= 0.0f;
}

// Builds the block that a point-query callback receives through its untyped user pointer. It
// points into this scene's tables, so it must not outlive the call or a change to them.
template <typename T>
template <typename Result>
PointQueryUserData<T, Result> Scene<T>::MakeUserData() const noexcept
{
    PointQueryUserData<T, Result> user{&geometries_, &instances_, {}};
    // The direct vertex and index pointers are set only when the mesh table has exactly one filled
    // slot. An instance at id 0 followed by a mesh at id 1 makes the table two long and leaves
    // them unset.
    if (geometries_.size() == 1 && !geometries_[0].IsEmpty())
    {
        const GeometryData<T>& data = *geometries_[0].GetData();
        user.singleMeshVertices = data.vertices.get();
        user.singleMeshIndices = data.indices.get();
    }
    return user;
}

// The callback must be one that fills a ClosestPointResult, because the user data passes through
// Embree as a void pointer and the compiler cannot check the match. If nothing lies in range, the
// preset record comes back.
template <typename T>
ClosestPointResult Scene<T>::QueryClosestPoint(const Float4& point, float radius, RTCPointQueryFunction callback) const
{
    RequireScene();
    auto user = MakeUserData<ClosestPointResult>();
    RunPointQuery(scene_.get(), point, radius, callback, user);
    return user.result;
}

template <typename T>
ClosestPointWeightsResult Scene<T>::QueryClosestPointWeights(const Float4& point, float radius) const
{
    RequireScene();
    auto user = MakeUserData<ClosestPointWeightsResult>();
    RunPointQuery(scene_.get(), point, radius, ClosestPointWeightsCallback<T>, user);
    return user.result;
}

// Expects a result that was found, so callers test IsFound first. With an instance, geomID counts
// in the child scene's id space and must not be looked up in this scene's mesh table.
template <typename T>
const GeometryMesh<T>& Scene<T>::GetResultGeometry(const ClosestPointResult& result) const
{
    if (result.instID == RTC_INVALID_GEOMETRY_ID)
        return GetGeometry(result.geomID);
    TALVOR_REQUIRE(result.instID < instances_.size(), "");
    return instances_[result.instID].GetChildGeometry(result.geomID);
}

template <typename T>
int Scene<T>::GetResultPolygon(const ClosestPointResult& result) const
{
    return result.IsFound() ? GetResultGeometry(result).GetFaceIndex(static_cast<int>(result.primID)) : -1;
}

// Turns the triangle hit into a position on its whole polygon: the triangle index leads to the
// face, the face to its corners, and the coordinate is computed from all corners together.
template <typename T>
Geometry::SurfacePosition Scene<T>::ToSurfacePosition(const ClosestPointResult& result) const
{
    if (!result.IsFound())
        return Geometry::SurfacePosition{-1, {0.0f, 0.0f}};
    const GeometryMesh<T>& mesh = GetResultGeometry(result);
    const int face = mesh.GetFaceIndex(static_cast<int>(result.primID));
    const int count = mesh.GetFaceVertexCount(face);

    CornerBuffer buffer;
    Float4* corners = buffer.Resize(count);
    mesh.CopyFaceVertexPositions(face, Span<Float4>(corners, count));
    // The closest point of a triangle inside an instance is in world space; so must the corners be.
    if (result.instID != RTC_INVALID_GEOMETRY_ID)
    {
        // GetResultGeometry has already checked instID against the table. Moving the corners into
        // world space avoids having to invert the transform for the point.
        const Float4x4& transform = instances_[result.instID].GetData()->transform;
        for (int k = 0; k < count; ++k)
            corners[k] = TransformPoint(transform, corners[k]);
    }
    return Geometry::SurfacePosition{face, GetUvCoordinate(result.point, buffer.GetSpan(), UvTolerance)};
}

// --- closest points, unsigned

template <typename T>
ClosestPointResult Scene<T>::FindClosestPoint(const Float4& point, int* polygonIndex, T radius) const
{
    // The other FindClosestPoint overloads end here. The polygon lookup is made only for callers
    // that ask for it.
    const ClosestPointResult result = QueryClosestPoint(point, static_cast<float>(radius), ClosestPointCallback<T>);
    if (polygonIndex != nullptr)
        *polygonIndex = GetResultPolygon(result);
    return result;
}

template <typename T>
ClosestPointResult Scene<T>::FindClosestPoint(const Vector& point, int* polygonIndex, T radius) const
{
    return FindClosestPoint(ToFloat4(point), polygonIndex, radius);
}

template <typename T>
ClosestPointResult Scene<T>::FindClosestPoint(const Geometry::Matrix<3, 1, float>& point, const Float4x4& transform,
                                              int* polygonIndex, T radius) const
{
    return FindClosestPoint(TransformInFloat(transform, point), polygonIndex, radius);
}

template <typename T>
ClosestPointResult Scene<T>::FindClosestPoint(const Vector& point, const Transform& transform, int* polygonIndex,
                                              T radius) const
{
    return FindClosestPoint(NarrowThenTransform(transform, point), polygonIndex, radius);
}

// --- closest points, signed

template <typename T>
ClosestPointResult Scene<T>::FindClosestPointSigned(const Float4& point, T radius) const
{
    // Uses the scene's current callback, which depends on whether an instance was ever attached,
    // unlike the unsigned queries with their fixed one.
    return QueryClosestPoint(point, static_cast<float>(radius), pointQueryFunction_);
}

template <typename T>
ClosestPointResult Scene<T>::FindClosestPointSigned(const Vector& point, T radius) const
{
    return FindClosestPointSigned(ToFloat4(point), radius);
}

template <typename T>
ClosestPointResult Scene<T>::FindClosestPointSigned(const Geometry::Matrix<3, 1, float>& point,
                                                    const Float4x4& transform, T radius) const
{
    return FindClosestPointSigned(TransformInFloat(transform, point), radius);
}

template <typename T>
ClosestPointResult Scene<T>::FindClosestPointSigned(const Vector& point, const Transform& transform, T radius) const
{
    return FindClosestPointSigned(TransformThenNarrow(transform, point), radius);
}

// --- closest points with weights

template <typename T>
ClosestPointWeightsResult Scene<T>::FindClosestPointWithWeights(const Vector& point, T radius) const
{
    return QueryClosestPointWeights(ToFloat4(point), static_cast<float>(radius));
}

template <typename T>
ClosestPointWeightsResult Scene<T>::FindClosestPointWithWeights(const Vector& point, const Transform& transform,
                                                                T radius) const
{
    return QueryClosestPointWeights(TransformThenNarrow(transform, point), static_cast<float>(radius));
}

template <typename T>
std::vector<ClosestPointWeightsResult> Scene<T>::FindClosestPointsWithWeights(const std::vector<Vector>& points,
                                                                              T radius) const
{
    // Checked up front so that a moved-from scene throws on the calling thread, even when there
    // are no points.
    RequireScene();
    // Sized before the parallel part, so each range writes only its own elements and needs no
    // lock.
    std::vector<ClosestPointWeightsResult> results(points.size());
    ParallelFor(std::size_t(0), points.size(),
                [&](std::size_t first, std::size_t last)
                {
                    for (std::size_t i = first; i < last; ++i)
                        results[i] = FindClosestPointWithWeights(points[i], radius);
                });
    return results;
}

template <typename T>
std::vector<ClosestPointWeightsResult>
Scene<T>::FindClosestPointsWithWeights(const std::vector<Vector>& points, const Transform& transform, T radius) const
{
    RequireScene();
    std::vector<ClosestPointWeightsResult> results(points.size());
    ParallelFor(std::size_t(0), points.size(),
                [&](std::size_t first, std::size_t last)
                {
                    for (std::size_t i = first; i < last; ++i)
                        results[i] = FindClosestPointWithWeights(points[i], transform, radius);
                });
    return results;
}

// --- closest surface positions

template <typename T>
Geometry::SurfacePosition Scene<T>::GetClosestSurfacePosition(const Float4& point, Float4* closestPoint, T* distance,
                                                              T radius) const
{
    // The distance handed out below is the unsigned one.
    const ClosestPointResult result = QueryClosestPoint(point, static_cast<float>(radius), ClosestPointCallback<T>);
    const Geometry::SurfacePosition position = ToSurfacePosition(result);
    if (result.IsFound())
    {
        if (distance != nullptr)
            *distance = static_cast<T>(result.distance);
        if (closestPoint != nullptr)
            *closestPoint = result.point;
    }
    return position;
}

template <typename T>
Geometry::SurfacePosition Scene<T>::GetClosestSurfacePosition(const Vector& point, Vector* closestPoint, T* distance,
                                                              T radius) const
{
    // The inner overload writes a Float4, so it gets a local, and only if the caller wants the
    // point. The local is not written on a miss, hence the faceIndex test before it is converted.
    Float4 closest;
    const Geometry::SurfacePosition position =
        GetClosestSurfacePosition(ToFloat4(point), closestPoint != nullptr ? &closest : nullptr, distance, radius);
    if (closestPoint != nullptr && position.faceIndex != -1)
        *closestPoint = FromFloat4<T>(closest);
    return position;
}

template <typename T>
Geometry::SurfacePosition Scene<T>::GetClosestSurfacePosition(const Geometry::Matrix<3, 1, float>& point,
                                                              const Float4x4& transform, Float4* closestPoint,
                                                              T* distance, T radius) const
{
    return GetClosestSurfacePosition(TransformInFloat(transform, point), closestPoint, distance, radius);
}

template <typename T>
Geometry::SurfacePosition Scene<T>::GetClosestSurfacePosition(const Vector& point, const Transform& transform,
                                                              Vector* closestPoint, T* distance, T radius) const
{
    Float4 closest;
    const Geometry::SurfacePosition position = GetClosestSurfacePosition(
        NarrowThenTransform(transform, point), closestPoint != nullptr ? &closest : nullptr, distance, radius);
    if (closestPoint != nullptr && position.faceIndex != -1)
        *closestPoint = FromFloat4<T>(closest);
    return position;
}

template <typename T>
std::vector<Geometry::SurfacePosition> Scene<T>::GetClosestSurfacePositions(Span<const Vector> points, T radius) const
{
    RequireScene();
    std::vector<Geometry::SurfacePosition> results(static_cast<std::size_t>(points.size()));
    // Narrowed once, outside the loop, as it is the same for every point.
    const float narrowRadius = static_cast<float>(radius);
    ParallelFor(0, points.size(),
                [&](int first, int last)
                {
                    for (int i = first; i < last; ++i)
                        results[i] = ToSurfacePosition(
                            QueryClosestPoint(ToFloat4(points[i]), narrowRadius, ClosestPointCallback<T>));
                });
    return results;
}

template <typename T>
std::vector<Geometry::SurfacePosition> Scene<T>::GetClosestSurfacePositions(Span<const Vector> points,
                                                                            const Transform& transform, T radius,
                                                                            bool continuous) const
{
    RequireScene();
    const float narrowRadius = static_cast<float>(radius);
    // A single point has no predecessor to predict from, so it takes the ordinary path, which uses
    // the same arithmetic as the first step of the walk.
    if (continuous && points.size() > 1)
        return WalkContinuously(points, transform, narrowRadius);
    std::vector<Geometry::SurfacePosition> results(static_cast<std::size_t>(points.size()));
    ParallelFor(0, points.size(),
                [&](int first, int last)
                {
                    for (int i = first; i < last; ++i)
                        results[i] = ToSurfacePosition(QueryClosestPoint(TransformThenNarrow(transform, points[i]),
                                                                         narrowRadius, ClosestPointCallback<T>));
                });
    return results;
}

// Runs in order on one thread because each step reads the point and closest point left by the step
// before it.
template <typename T>
std::vector<Geometry::SurfacePosition> Scene<T>::WalkContinuously(Span<const Vector> points, const Transform& transform,
                                                                  float radius) const
{
    std::vector<Geometry::SurfacePosition> results;
    results.reserve(static_cast<std::size_t>(points.size()));
    Vector previousPoint = Vector::Zero();
    Vector previousClosest = Vector::Zero();
    // A prediction needs a previous closest point; a query that found nothing leaves only its preset.
    bool hasPrevious = false;
    for (int i = 0; i < points.size(); ++i)
    {
        const Vector p = transform * points[i];
        const ClosestPointResult first = QueryClosestPoint(ToFloat4(p), radius, ClosestPointCallback<T>);
        const Vector c1 = FromFloat4<T>(first.point);
        ClosestPointResult chosen = first;
        if (hasPrevious)
        {
            // The point predicted by moving the previous closest point along with the query point.
            const Vector q = previousClosest + (p - previousPoint);
            // The radius is measured from q here, not from p. If the last point (0, 0, 0) had its
            // closest point at (0, 0, 1) and p is (2, 0, 0), then q is (2, 0, 1).
            const ClosestPointResult second = QueryClosestPoint(ToFloat4(q), radius, ClosestPointCallback<T>);
            const Vector c2 = FromFloat4<T>(second.point);
            const T d0 = Geometry::Length(q);
            const T d1 = Geometry::Length(Vector(c2 - q));
            const T d2 = Geometry::Length(Vector(c1 - q));
            if (second.IsFound() && std::abs(d2 - d0) > std::abs(d1 - d0))
                chosen = second;
        }
        results.push_back(ToSurfacePosition(chosen));
        previousPoint = p;
        previousClosest = c1;
        // After a miss previousClosest holds no real position, so the next point does without a
        // prediction.
        hasPrevious = first.IsFound();
    }
    return results;
}

// The member definitions live in this source file and the header declares these two instantiations
// extern, so another scalar type would need its own line here to link.
template class Scene<float>;
template class Scene<double>;

} // namespace Talvor::RayTracing
