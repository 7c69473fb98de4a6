#pragma once
// Internal to the polygon mesh utilities' sources: report sites named after the member in its float or
// double form, as "Talvor::Geometry::PolygonMeshUtilitiesT<float>::GenerateGrid".

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Geometry/Native/SurfacePosition.h"
#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Log/SourceLocation.h"

#include <type_traits>

#define TALVOR_MESH_UTILITIES_FUNCTION(name)                                                                           \
    (std::is_same_v<T, float> ? "Talvor::Geometry::PolygonMeshUtilitiesT<float>::" name                                \
                              : "Talvor::Geometry::PolygonMeshUtilitiesT<double>::" name)

#define TALVOR_MESH_UTILITIES_LOCATION(name)                                                                           \
    ::Talvor::Log::SourceLocation(__FILE__, TALVOR_MESH_UTILITIES_FUNCTION(name), __LINE__)

// Reports the failed condition at the member's site and throws std::logic_error (message, else expression).
#define TALVOR_MESH_UTILITIES_REQUIRE(condition, message, name)                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::Talvor::ThrowAssertionFailure(#condition, message, TALVOR_MESH_UTILITIES_LOCATION(name));                \
    } while (false)

namespace Talvor::Geometry::Detail
{

// The refiner's surface at the position: the point, and with wantNormal the normal as well (otherwise
// normal is left as it is).
template <typename T>
void EvaluateRefinedSurface(const PolygonMeshRefiner<T>& refiner, const SurfacePosition& surfacePosition,
                            bool wantNormal, Matrix<3, 1, T>& point, Matrix<3, 1, T>& normal);

} // namespace Talvor::Geometry::Detail
