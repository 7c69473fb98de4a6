#pragma once
// Result records of the closest-point queries. Before a query they hold the point 0, distance 0 and
// Embree's invalid id (-1) in every id; a geomID of -1 afterwards means that no triangle lay within the
// radius. For a triangle reached through an instance, geomID is an id of the instance's child scene and
// instID the instance's id in the queried scene; otherwise instID stays -1.

#include "Geometry/Native/RayTracing/Float4.h"

#include <embree3/rtcore.h>

namespace Talvor::RayTracing
{

struct ClosestPointResult
{
    Float4 point;
    float distance = 0.0f;
    unsigned primID = RTC_INVALID_GEOMETRY_ID;
    unsigned geomID = RTC_INVALID_GEOMETRY_ID;
    unsigned instID = RTC_INVALID_GEOMETRY_ID;

    bool IsFound() const noexcept { return geomID != RTC_INVALID_GEOMETRY_ID; }
};

// The closest point with its weights in the triangle: u and v weigh the second and third corner, the
// first corner weighs 1 - u - v.
struct alignas(16) ClosestPointWeightsResult
{
    Float4 point;
    float u = 0.0f;
    float v = 0.0f;
    float distance = 0.0f;
    unsigned primID = RTC_INVALID_GEOMETRY_ID;
    unsigned geomID = RTC_INVALID_GEOMETRY_ID;
    unsigned instID = RTC_INVALID_GEOMETRY_ID;

    bool IsFound() const noexcept { return geomID != RTC_INVALID_GEOMETRY_ID; }
};

} // namespace Talvor::RayTracing
