/*
 * Builds a mesh's ray-tracing scene on demand and returns the same one until Reset. Get first
 * reads ready_ without locking; when that is null it builds under mutex_ with the installed maker
 * and publishes the pointer, while scene_ keeps ownership. The maker is one global per scalar
 * type, so float and double are installed separately.
 */
#include "Testing/Geometry/LazyRayTracingScene.h"

namespace Talvor::Testing
{
namespace
{
template <typename T>
std::atomic<const RayTracingSceneMaker<T>*> sceneMaker{nullptr};
} // namespace

template <typename T>
void SetRayTracingSceneMaker(const RayTracingSceneMaker<T>* maker) noexcept
{
    sceneMaker<T>.store(maker, std::memory_order_release);
}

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
    const RayTracingSceneMaker<T>* maker = sceneMaker<T>.load(std::memory_order_acquire);
    if (maker == nullptr)
        return nullptr;
    const std::lock_guard lock(mutex_);
    // Another thread may have built the scene while this one waited for the lock. If make throws,
    // both pointers stay null, which lets a later call retry.
    if (!scene_)
        scene_ = std::unique_ptr<RayTracing::Scene<T>, Destroy>(maker->make(mesh), Destroy{maker->destroy});
    ready_.store(scene_.get(), std::memory_order_release);
    return scene_.get();
}

template <typename T>
void LazyRayTracingScene<T>::Reset() noexcept
{
    const std::lock_guard lock(mutex_);
    // Cleared before the scene is destroyed, so ready_ does not point at a freed scene.
    ready_.store(nullptr, std::memory_order_release);
    scene_.reset();
}

template void SetRayTracingSceneMaker<float>(const RayTracingSceneMaker<float>*) noexcept;
template void SetRayTracingSceneMaker<double>(const RayTracingSceneMaker<double>*) noexcept;
template class LazyRayTracingScene<float>;
template class LazyRayTracingScene<double>;

} // namespace Talvor::Testing
