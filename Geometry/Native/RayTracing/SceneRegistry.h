#pragma once
// The scenes that attached a geometry or an instance, each under its id, so that a change of the
// geometry marks them dirty. A scene keeps its entries valid: it registers on attach, re-registers
// when it is moved and unregisters when it detaches the geometry or is destroyed.

#include <vector>

namespace Talvor::RayTracing
{

template <typename T>
class Scene;

template <typename T>
struct SceneRegistration
{
    int sceneId = 0;
    Scene<T>* scene = nullptr;
};

template <typename T>
class SceneRegistry
{
public:
    // Adds the scene unless it is registered already; null is ignored.
    void Register(Scene<T>* scene);
    void Unregister(const Scene<T>* scene) noexcept;
    void Replace(const Scene<T>* from, Scene<T>* to) noexcept;
    // Sets the dirty flag of every registered scene.
    void MarkDirty() const noexcept;

    const std::vector<SceneRegistration<T>>& GetEntries() const noexcept { return entries_; }

private:
    std::vector<SceneRegistration<T>> entries_;
};

extern template class SceneRegistry<float>;
extern template class SceneRegistry<double>;

} // namespace Talvor::RayTracing
