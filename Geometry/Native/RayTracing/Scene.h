#pragma once
// An Embree scene over the process-wide device that holds copies of the triangle-mesh and instance
// geometries attached to it, indexed by the geometry id Embree assigns (meshes and instances share one id
// space), and knows whether it must be committed before the next query. Attaching, detaching,
// committing and changing the build quality must not overlap queries or each other; a committed scene
// may be queried from many threads at once. Queries never commit and run in single precision: double
// points, radii and matrices are narrowed to float, outputs of type T widened from float.
// A moved-from scene holds no Embree scene; querying it throws std::logic_error.

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/RayTracing/ClosestPointResult.h"
#include "Geometry/Native/RayTracing/EmbreeHandle.h"
#include "Geometry/Native/RayTracing/Float4.h"
#include "Geometry/Native/RayTracing/GeometryInstanced.h"
#include "Geometry/Native/RayTracing/GeometryMesh.h"
#include "Geometry/Native/RayTracing/PointQueryCallbacks.h"
#include "Geometry/Native/SurfacePosition.h"
#include "NativeTools/Span.h"

#include <embree3/rtcore.h>

#include <memory>
#include <vector>

namespace Talvor::RayTracing
{

template <typename T>
class Scene
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;
    using Transform = Geometry::Matrix<3, 4, T>;

    // An empty, dirty scene with a new id, honouring per-query filter functions.
    Scene();
    // Takes over the other scene's Embree scene, slots, id and registrations; the new scene is dirty.
    Scene(Scene&& other) noexcept;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    Scene& operator=(Scene&&) = delete;
    ~Scene();

    // Attaches a copy of the mesh (sharing its data) at the id Embree assigns and marks the scene dirty.
    void AttachGeometry(GeometryMesh<T>& mesh);
    // The same for an instance; the scene's own signed closest-point query becomes instance-aware.
    void AttachInstance(GeometryInstanced<T>& instance);
    // Detaches every mesh and empties the mesh table; instances stay attached. Marks the scene dirty.
    void DetachAll();
    // Commits when dirty; returns whether a commit was made. Committing marks the scenes that show this
    // one through instances dirty.
    bool Commit();
    void SetBuildQuality(RTCBuildQuality quality);
    void SetDirty() noexcept { isDirty_ = true; }
    // No mesh slot at all.
    bool IsEmpty() const noexcept { return geometries_.empty(); }
    // The mesh slot with that id. Throws std::logic_error for an id outside the mesh table.
    const GeometryMesh<T>& GetGeometry(unsigned geometryId) const;
    int GetId() const noexcept { return id_; }
    RTCScene GetSceneHandle() const noexcept { return scene_.get(); }

    // First hit. The caller fills the ray as Embree requires and sets the hit's geomID to -1. With
    // cullBackFaces only hits with dot(direction, Ng) < 0 count. Returns whether a triangle was hit.
    bool Intersect(RTCRayHit& rayHit, bool cullBackFaces) const;
    // Whether the ray is blocked before tfar (which the caller sets above 0).
    bool IsOccluded(RTCRay& ray, bool cullBackFaces) const;

    // Closest point within radius, unsigned distance. When polygonIndex is not null it receives the
    // polygon of the triangle found, or -1 when nothing lay within the radius.
    ClosestPointResult FindClosestPoint(const Float4& point, int* polygonIndex, T radius) const;
    ClosestPointResult FindClosestPoint(const Vector& point, int* polygonIndex, T radius) const;
    ClosestPointResult FindClosestPoint(const Geometry::Matrix<3, 1, float>& point, const Float4x4& transform,
                                        int* polygonIndex, T radius) const;
    ClosestPointResult FindClosestPoint(const Vector& point, const Transform& transform, int* polygonIndex,
                                        T radius) const;

    // Closest point with signed distance (positive on the front side and in the triangle's plane).
    ClosestPointResult FindClosestPointSigned(const Float4& point, T radius) const;
    ClosestPointResult FindClosestPointSigned(const Vector& point, T radius) const;
    ClosestPointResult FindClosestPointSigned(const Geometry::Matrix<3, 1, float>& point, const Float4x4& transform,
                                              T radius) const;
    ClosestPointResult FindClosestPointSigned(const Vector& point, const Transform& transform, T radius) const;

    // Closest point with its weights in the triangle.
    ClosestPointWeightsResult FindClosestPointWithWeights(const Vector& point, T radius) const;
    ClosestPointWeightsResult FindClosestPointWithWeights(const Vector& point, const Transform& transform,
                                                          T radius) const;
    // One record per point, in order, computed in parallel; points with nothing in range keep the preset.
    std::vector<ClosestPointWeightsResult> FindClosestPointsWithWeights(const std::vector<Vector>& points,
                                                                        T radius) const;
    std::vector<ClosestPointWeightsResult> FindClosestPointsWithWeights(const std::vector<Vector>& points,
                                                                        const Transform& transform, T radius) const;

    // The closest point as a position on the mesh's polygons. With nothing in range: faceIndex -1 and
    // coordinate (0, 0), and the optional outputs are not written.
    Geometry::SurfacePosition GetClosestSurfacePosition(const Float4& point, Float4* closestPoint, T* distance,
                                                        T radius) const;
    Geometry::SurfacePosition GetClosestSurfacePosition(const Vector& point, Vector* closestPoint, T* distance,
                                                        T radius) const;
    Geometry::SurfacePosition GetClosestSurfacePosition(const Geometry::Matrix<3, 1, float>& point,
                                                        const Float4x4& transform, Float4* closestPoint, T* distance,
                                                        T radius) const;
    Geometry::SurfacePosition GetClosestSurfacePosition(const Vector& point, const Transform& transform,
                                                        Vector* closestPoint, T* distance, T radius) const;
    // One position per point, in order, computed in parallel.
    std::vector<Geometry::SurfacePosition> GetClosestSurfacePositions(Span<const Vector> points, T radius) const;
    // With the points transformed first. With continuous and more than one point, the points are walked in
    // order on the calling thread and each may take the result predicted from the previous point.
    std::vector<Geometry::SurfacePosition>
    GetClosestSurfacePositions(Span<const Vector> points, const Transform& transform, T radius, bool continuous) const;

private:
    friend class GeometryInstanced<T>;

    void RequireScene() const;
    template <typename Result>
    PointQueryUserData<T, Result> MakeUserData() const noexcept;
    ClosestPointResult QueryClosestPoint(const Float4& point, float radius, RTCPointQueryFunction callback) const;
    ClosestPointWeightsResult QueryClosestPointWeights(const Float4& point, float radius) const;
    // The mesh slot a result refers to, through the instance when the triangle lies in one.
    const GeometryMesh<T>& GetResultGeometry(const ClosestPointResult& result) const;
    int GetResultPolygon(const ClosestPointResult& result) const;
    Geometry::SurfacePosition ToSurfacePosition(const ClosestPointResult& result) const;
    std::vector<Geometry::SurfacePosition> WalkContinuously(Span<const Vector> points, const Transform& transform,
                                                            float radius) const;
    void AddParentInstance(const std::shared_ptr<typename GeometryInstanced<T>::Data>& instance);

    int id_ = 0;
    SceneHandle scene_;
    bool isDirty_ = true;
    std::vector<GeometryMesh<T>> geometries_;
    std::vector<GeometryInstanced<T>> instances_;
    RTCPointQueryFunction pointQueryFunction_ = nullptr;
    // Instances that show this scene in other scenes.
    std::vector<std::weak_ptr<typename GeometryInstanced<T>::Data>> parentInstances_;
};

extern template class Scene<float>;
extern template class Scene<double>;

} // namespace Talvor::RayTracing
