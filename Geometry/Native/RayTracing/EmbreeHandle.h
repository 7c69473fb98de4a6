#pragma once
// Owning wrapper of an Embree reference-counted handle (device, scene, geometry): copies retain, moves
// hand the handle over and leave the source null, destruction releases. A null handle is never passed to
// Embree, and errors raised while releasing are swallowed, so destructors never throw.

#include <embree3/rtcore.h>

#include <utility>

namespace Talvor::RayTracing
{

template <typename Handle, void (*Retain)(Handle), void (*Release)(Handle)>
class EmbreeHandle
{
public:
    EmbreeHandle() noexcept = default;
    // Adopts a handle that already carries one reference.
    explicit EmbreeHandle(Handle handle) noexcept : handle_(handle) {}
    EmbreeHandle(const EmbreeHandle& other) noexcept : handle_(other.handle_) { RetainQuietly(handle_); }
    EmbreeHandle(EmbreeHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    EmbreeHandle& operator=(const EmbreeHandle& other) noexcept
    {
        if (this != &other)
        {
            RetainQuietly(other.handle_);
            ReleaseQuietly(std::exchange(handle_, other.handle_));
        }
        return *this;
    }
    EmbreeHandle& operator=(EmbreeHandle&& other) noexcept
    {
        if (this != &other)
            ReleaseQuietly(std::exchange(handle_, std::exchange(other.handle_, nullptr)));
        return *this;
    }
    ~EmbreeHandle() { ReleaseQuietly(handle_); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

private:
    static void RetainQuietly(Handle handle) noexcept
    {
        if (handle != nullptr)
        {
            try
            {
                Retain(handle);
            }
            catch (...)
            {
            }
        }
    }
    static void ReleaseQuietly(Handle handle) noexcept
    {
        if (handle != nullptr)
        {
            try
            {
                Release(handle);
            }
            catch (...)
            {
            }
        }
    }

    Handle handle_ = nullptr;
};

using DeviceHandle = EmbreeHandle<RTCDevice, rtcRetainDevice, rtcReleaseDevice>;
using SceneHandle = EmbreeHandle<RTCScene, rtcRetainScene, rtcReleaseScene>;
using GeometryHandle = EmbreeHandle<RTCGeometry, rtcRetainGeometry, rtcReleaseGeometry>;

} // namespace Talvor::RayTracing
