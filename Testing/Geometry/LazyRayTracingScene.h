#pragma once
// Test support: the ray-tracing scene of a mesh, built over the mesh and committed on the first request
// after construction or Reset. Requests may come from several threads at once; Reset must not overlap
// them (it runs when the mesh changes, and writers never overlap readers). A copy starts without a
// scene, so a copied mesh builds its own.

#include <atomic>
#include <memory>
#include <mutex>

namespace Talvor::RayTracing
{
template <typename T>
class Scene;
} // namespace Talvor::RayTracing

namespace Talvor::Geometry
{
template <typename T>
class IPolygonMeshT;
} // namespace Talvor::Geometry

namespace Talvor::Testing
{

template <typename T>
class LazyRayTracingScene
{
public:
    LazyRayTracingScene() noexcept;
    LazyRayTracingScene(const LazyRayTracingScene&) noexcept;
    LazyRayTracingScene& operator=(const LazyRayTracingScene&) noexcept;
    ~LazyRayTracingScene();

    // The committed scene over the mesh; Embree errors and invalid meshes throw, and a later call tries again.
    RayTracing::Scene<T>* Get(const Geometry::IPolygonMeshT<T>& mesh) const;
    // Forgets the scene.
    void Reset() noexcept;

private:
    mutable std::mutex mutex_;
    mutable std::atomic<RayTracing::Scene<T>*> ready_{nullptr};
    mutable std::unique_ptr<RayTracing::Scene<T>> scene_;
};

extern template class LazyRayTracingScene<float>;
extern template class LazyRayTracingScene<double>;

} // namespace Talvor::Testing
