#pragma once
// A whole child scene placed into other scenes under a fixed transform, as an Embree instance geometry.
// The child's triangles are not copied: queries descend into the child scene. Copies share one data
// block that also records the scenes that attached the instance. The child scene must be committed
// before a parent is queried; committing the child again marks the parents dirty. A child scene that
// is destroyed or moved updates the instances that show it.

#include "Geometry/Native/RayTracing/Float4.h"
#include "Geometry/Native/RayTracing/GeometryMesh.h"
#include "Geometry/Native/RayTracing/SceneRegistry.h"
#include "Geometry/Native/RayTracing/SharedGeometry.h"

#include <embree3/rtcore.h>

namespace Talvor::RayTracing
{

template <typename T>
class Scene;

template <typename T>
struct InstanceData
{
    Float4x4 transform;             // instance space to world space
    Scene<T>* childScene = nullptr; // not owned; null once the child scene is gone
    SceneRegistry<T> scenes;
};

template <typename T>
class GeometryInstanced : public SharedGeometry<T, InstanceData<T>>
{
public:
    using Data = InstanceData<T>;

    // An empty slot: no Embree geometry and no data.
    GeometryInstanced() noexcept = default;
    // The child scene under the transform (x·c0 + y·c1 + z·c2 + c3). Embree errors throw
    // std::runtime_error.
    GeometryInstanced(Scene<T>& childScene, const Float4x4& transform);

    // The child scene's mesh slot with that id. Throws std::logic_error when the child scene is gone or
    // the id is outside its table.
    const GeometryMesh<T>& GetChildGeometry(unsigned geometryId) const;
};

extern template class GeometryInstanced<float>;
extern template class GeometryInstanced<double>;

} // namespace Talvor::RayTracing
