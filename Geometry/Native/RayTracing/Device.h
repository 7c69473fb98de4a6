#pragma once
// The Embree device. One process-wide device, built on first use, serves every scene and geometry.
// Embree errors reported on a device become std::runtime_error "RTCDevice Error : <kind>;\n<message>",
// thrown out of the Embree call that failed.

#include "Geometry/Native/RayTracing/EmbreeHandle.h"

#include <embree3/rtcore.h>

#include <string>

namespace Talvor::RayTracing
{

class Device
{
public:
    // A device with the default configuration. Throws std::runtime_error when Embree cannot make one
    // (for example an unsupported processor).
    Device();
    // The same with Embree's configuration string (null means empty).
    explicit Device(const char* configuration);
    // Copies retain the same device; a moved-from device holds none.

    RTCDevice GetDeviceHandle() const noexcept { return device_.get(); }

private:
    DeviceHandle device_;
};

// The process-wide device; safe to call from any thread.
Device& GetDevice();

// The Embree error function of every device: throws std::runtime_error with DescribeDeviceError's text.
void DeviceErrorCallback(void* userPtr, RTCError code, const char* message);

// "RTCDevice Error : " followed by the kind of the code (e.g. "Invalid Operations;\n") and the message.
std::string DescribeDeviceError(RTCError code, const char* message);

} // namespace Talvor::RayTracing
