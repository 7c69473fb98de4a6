/*
 * Turns a child scene into an Embree instance geometry. The constructor configures and commits the
 * Embree side, registers its data block with the child scene, and takes over handle and block
 * last; later mesh lookups go through the child pointer in that block.
 */
#include "Geometry/Native/RayTracing/GeometryInstanced.h"

#include "Geometry/Native/RayTracing/Device.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "NativeTools/AssertionHandler.h"

namespace Talvor::RayTracing
{

template <typename T>
GeometryInstanced<T>::GeometryInstanced(Scene<T>& childScene, const Float4x4& transform)
{
    auto data = std::shared_ptr<Data>(new Data{transform, &childScene, {}});
    GeometryHandle geometry(rtcNewGeometry(GetDevice().GetDeviceHandle(), RTC_GEOMETRY_TYPE_INSTANCE));
    rtcSetGeometryInstancedScene(geometry.get(), childScene.GetSceneHandle());
    rtcSetGeometryTimeStepCount(geometry.get(), 1);
    rtcSetGeometryTransform(geometry.get(), 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, transform.data());
    rtcCommitGeometry(geometry.get());
    // The child receives the same block that copies of this instance share, so one change to it
    // reaches them all.
    childScene.AddParentInstance(data);
    this->geometry_ = std::move(geometry);
    this->data_ = std::move(data);
    this->MarkScenesDirty();
}

template <typename T>
const GeometryMesh<T>& GeometryInstanced<T>::GetChildGeometry(unsigned geometryId) const
{
    const Data* data = this->GetData();
    TALVOR_REQUIRE(data != nullptr && data->childScene != nullptr, "");
    return data->childScene->GetGeometry(geometryId);
}

template class GeometryInstanced<float>;
template class GeometryInstanced<double>;

} // namespace Talvor::RayTracing
