#pragma once
// A ray in one to three dimensions over int, float or double: origin, direction, the inverse direction
// and one flag per axis telling that the inverse component is negative. The box slab tests read the
// origin and the inverse direction.

#include "Geometry/Native/Matrix.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Talvor::Geometry
{

template <int N, typename T>
struct Ray
{
    Matrix<N, 1, T> origin;
    Matrix<N, 1, T> direction;
    Matrix<N, 1, T> inverseDirection;
    std::int32_t inverseDirectionNegative[N];

    Ray() = default;

    // Each inverse component is 1 / the direction component, or the largest finite float 3.4028235e38
    // (positive, also for -0) when the component equals 0. Int rays take 2147483647 there, the largest
    // value an int holds, and truncate the other quotients.
    Ray(const Matrix<N, 1, T>& rayOrigin, const Matrix<N, 1, T>& rayDirection)
        : origin(rayOrigin), direction(rayDirection)
    {
        for (int i = 0; i < N; ++i)
        {
            if (direction[i] == T(0))
            {
                if constexpr (std::is_integral_v<T>)
                    inverseDirection[i] = std::numeric_limits<T>::max();
                else
                    inverseDirection[i] = static_cast<T>(std::numeric_limits<float>::max());
            }
            else
                inverseDirection[i] = T(1) / direction[i];
            inverseDirectionNegative[i] = inverseDirection[i] < T(0) ? 1 : 0;
        }
    }
};

} // namespace Talvor::Geometry
