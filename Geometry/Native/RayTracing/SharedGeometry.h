#pragma once
// What triangle-mesh and instance geometries have in common: an Embree geometry handle and a data block
// shared by every copy, whose scene registry lets a change of the geometry mark the scenes holding it
// dirty. Copies retain the handle and share the data; moves hand both over; an empty slot has neither.

#include "Geometry/Native/RayTracing/EmbreeHandle.h"
#include "Geometry/Native/RayTracing/SceneRegistry.h"

#include <embree3/rtcore.h>

#include <memory>
#include <utility>

namespace Talvor::RayTracing
{

template <typename T, typename Data>
class SharedGeometry
{
public:
    // rtcCommitGeometry, then marks the registered scenes dirty.
    void Commit()
    {
        if (geometry_)
            rtcCommitGeometry(geometry_.get());
        MarkScenesDirty();
    }

    Data* GetData() const noexcept { return data_.get(); }
    RTCGeometry GetHandle() const noexcept { return geometry_.get(); }
    bool IsEmpty() const noexcept { return !geometry_; }

    void MarkScenesDirty() const noexcept
    {
        if (data_)
            data_->scenes.MarkDirty();
    }
    // Remembers the scene under its id; registering the same scene again changes nothing.
    void RegisterScene(Scene<T>* scene)
    {
        if (data_)
            data_->scenes.Register(scene);
    }
    void UnregisterScene(const Scene<T>* scene) noexcept
    {
        if (data_)
            data_->scenes.Unregister(scene);
    }
    // Points the registration of a moved scene at its new place.
    void ReplaceScene(const Scene<T>* from, Scene<T>* to) noexcept
    {
        if (data_)
            data_->scenes.Replace(from, to);
    }

protected:
    SharedGeometry() noexcept = default;
    SharedGeometry(GeometryHandle geometry, std::shared_ptr<Data> data) noexcept
        : geometry_(std::move(geometry)), data_(std::move(data))
    {
    }

    GeometryHandle geometry_;
    std::shared_ptr<Data> data_;
};

} // namespace Talvor::RayTracing
