#pragma once
// Test support: the ray-tracing scene of a mesh, built over the mesh and committed on the first request
// after construction or Reset. Requests may come from several threads at once; Reset must not overlap
// them (it runs when the mesh changes, and writers never overlap readers). A copy starts without a
// scene, so a copied mesh builds its own.
//
// Scenes are made by the maker that the ray-tracing test support installs (Testing/Geometry/
// RayTracingScenes.cpp, linked where the mesh algorithms are); without one a mesh has no scene, so that the
// meshes of this library build and work with the geometry values alone.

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

// Builds the committed scene over a mesh (throwing on Embree errors and invalid meshes), and destroys one.
template <typename T>
struct RayTracingSceneMaker
{
    RayTracing::Scene<T>* (*make)(const Geometry::IPolygonMeshT<T>& mesh);
    void (*destroy)(RayTracing::Scene<T>* scene) noexcept;
};

// Installs the maker for every mesh's next scene; the maker must outlive the scenes it made.
template <typename T>
void SetRayTracingSceneMaker(const RayTracingSceneMaker<T>* maker) noexcept;

template <typename T>
class LazyRayTracingScene
{
public:
    LazyRayTracingScene() noexcept;
    LazyRayTracingScene(const LazyRayTracingScene&) noexcept;
    LazyRayTracingScene& operator=(const LazyRayTracingScene&) noexcept;
    ~LazyRayTracingScene();

    // The committed scene over the mesh, or null when no maker is installed; Embree errors and invalid meshes
    // throw, and a later call tries again.
    RayTracing::Scene<T>* Get(const Geometry::IPolygonMeshT<T>& mesh) const;
    // Forgets the scene.
    void Reset() noexcept;

private:
    struct Destroy
    {
        void (*destroy)(RayTracing::Scene<T>*) noexcept = nullptr;
        void operator()(RayTracing::Scene<T>* scene) const noexcept { destroy(scene); }
    };

    mutable std::mutex mutex_;
    mutable std::atomic<RayTracing::Scene<T>*> ready_{nullptr};
    mutable std::unique_ptr<RayTracing::Scene<T>, Destroy> scene_;
};

extern template class LazyRayTracingScene<float>;
extern template class LazyRayTracingScene<double>;

} // namespace Talvor::Testing
