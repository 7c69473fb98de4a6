#include "Testing/Geometry/LazyRayTracingScene.h"

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/RayTracing/Scene.h"

namespace Talvor::Testing
{

template <typename T>
LazyRayTracingScene<T>::LazyRayTracingScene() noexcept = default;

template <typename T>
LazyRayTracingScene<T>::LazyRayTracingScene(const LazyRayTracingScene&) noexcept
{
}

template <typename T>
LazyRayTracingScene<T>& LazyRayTracingScene<T>::operator=(const LazyRayTracingScene&) noexcept
{
    Reset();
    return *this;
}

template <typename T>
LazyRayTracingScene<T>::~LazyRayTracingScene() = default;

template <typename T>
RayTracing::Scene<T>* LazyRayTracingScene<T>::Get(const Geometry::IPolygonMeshT<T>& mesh) const
{
    if (RayTracing::Scene<T>* scene = ready_.load(std::memory_order_acquire))
        return scene;
    const std::lock_guard lock(mutex_);
    if (!scene_)
    {
        auto scene = std::make_unique<RayTracing::Scene<T>>();
        RayTracing::GeometryMesh<T> geometry(mesh);
        scene->AttachGeometry(geometry);
        scene->Commit();
        scene_ = std::move(scene);
    }
    ready_.store(scene_.get(), std::memory_order_release);
    return scene_.get();
}

template <typename T>
void LazyRayTracingScene<T>::Reset() noexcept
{
    const std::lock_guard lock(mutex_);
    ready_.store(nullptr, std::memory_order_release);
    scene_.reset();
}

template class LazyRayTracingScene<float>;
template class LazyRayTracingScene<double>;

} // namespace Talvor::Testing
