/*
 * Keeps a list of raw scene pointers, matched by address, through which a geometry change reaches
 * the scenes holding it.
 */
#include "Geometry/Native/RayTracing/SceneRegistry.h"

#include "Geometry/Native/RayTracing/Scene.h"

#include <algorithm>

namespace Talvor::RayTracing
{

template <typename T>
void SceneRegistry<T>::Register(Scene<T>* scene)
{
    if (scene == nullptr)
        return;
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.scene == scene; });
    // One entry stands for however many times a scene attached the geometry, so a single
    // Unregister removes it completely.
    if (found == entries_.end())
        entries_.push_back(SceneRegistration<T>{scene->GetId(), scene});
}

template <typename T>
void SceneRegistry<T>::Unregister(const Scene<T>* scene) noexcept
{
    std::erase_if(entries_, [&](const auto& e) { return e.scene == scene; });
}

template <typename T>
void SceneRegistry<T>::Replace(const Scene<T>* from, Scene<T>* to) noexcept
{
    for (SceneRegistration<T>& entry : entries_)
    {
        if (entry.scene == from)
            entry.scene = to;
    }
}

template <typename T>
void SceneRegistry<T>::MarkDirty() const noexcept
{
    // Only sets flags; committing is left to the scenes' users.
    for (const SceneRegistration<T>& entry : entries_)
        entry.scene->SetDirty();
}

template class SceneRegistry<float>;
template class SceneRegistry<double>;

} // namespace Talvor::RayTracing
