/*
 * Creates Embree devices and turns Embree failures into std::runtime_error. Both failure paths
 * take their text from DescribeDeviceError: NewDevice when no device comes back, and
 * DeviceErrorCallback for errors that an existing device reports later. GetDevice hands out the
 * one shared device.
 */
#include "Geometry/Native/RayTracing/Device.h"

#include <stdexcept>

namespace Talvor::RayTracing
{

namespace
{

const char* ErrorKind(RTCError code) noexcept
{
    switch (code)
    {
    case RTC_ERROR_NONE:
        return "None;\n";
    case RTC_ERROR_UNKNOWN:
        return "Unknown;\n";
    case RTC_ERROR_INVALID_ARGUMENT:
        return "Invalid Arguments;\n";
    case RTC_ERROR_INVALID_OPERATION:
        return "Invalid Operations;\n";
    case RTC_ERROR_OUT_OF_MEMORY:
        return "Out Of Memory;\n";
    case RTC_ERROR_UNSUPPORTED_CPU:
        return "Unsupported CPU;\n";
    case RTC_ERROR_CANCELLED:
        return "Canceled;\n";
    }
    // Reached by a code that matches none of the cases, so the function returns a string for any
    // value.
    return "Unknown error;\n";
}

RTCDevice NewDevice(const char* configuration)
{
    RTCDevice device = rtcNewDevice(configuration != nullptr ? configuration : "");
    // Without a device there is no error function yet, so Embree only keeps the code of the failure.
    if (device == nullptr)
        throw std::runtime_error(DescribeDeviceError(rtcGetDeviceError(nullptr), "rtcNewDevice failed"));
    rtcSetDeviceErrorFunction(device, DeviceErrorCallback, nullptr);
    return device;
}

} // namespace

std::string DescribeDeviceError(RTCError code, const char* message)
{
    std::string text = "RTCDevice Error : ";
    text += ErrorKind(code);
    // Appending a null pointer to a std::string is undefined, so without a message the text ends
    // after the kind.
    if (message != nullptr)
        text += message;
    return text;
}

void DeviceErrorCallback(void* /*userPtr*/, RTCError code, const char* message)
{
    throw std::runtime_error(DescribeDeviceError(code, message));
}

Device::Device() : Device("") {}

Device::Device(const char* configuration) : device_(NewDevice(configuration)) {}

Device& GetDevice()
{
    // C++ initializes a local static once even when first calls coincide; if construction throws,
    // the next call tries again.
    static Device device;
    return device;
}

} // namespace Talvor::RayTracing
