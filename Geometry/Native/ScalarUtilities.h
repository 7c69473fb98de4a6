#pragma once
// Small scalar helpers of the geometry values.

#include <limits>
#include <type_traits>
#include <vector>

namespace Talvor
{

// minimum <= value <= maximum, both ends included; a NaN fails. The int form lives with the date-time values.
inline bool IsInRange(float value, float minimum, float maximum)
{
    return minimum <= value && value <= maximum;
}
inline bool IsInRange(double value, double minimum, double maximum)
{
    return minimum <= value && value <= maximum;
}

} // namespace Talvor

namespace Talvor::Geometry
{

// The largest finite value of T: 2147483647, 3.4028235e38 or 1.7976931348623157e308.
template <typename T>
constexpr T LargestValue()
{
    return std::numeric_limits<T>::max();
}

// low when value < low, else high when high < value, else value (a NaN passes through).
template <typename T>
constexpr T Clamp(T value, T low, T high)
{
    if (value < low)
        return low;
    if (high < value)
        return high;
    return value;
}

template <typename T>
requires std::is_floating_point_v<T>
constexpr bool IsNaN(T x)
{
    return x != x;
}

// a / b computed in T.
template <typename T>
constexpr T GetFraction(int a, int b)
{
    return static_cast<T>(a) / static_cast<T>(b);
}

// i / (n - 1) in T when n > 1, else 0.
template <typename T>
constexpr T SampleParameter(int i, int n)
{
    return n > 1 ? static_cast<T>(i) / static_cast<T>(n - 1) : T(0);
}

// count values first, first + 1, ...; a count of 0 or less gives an empty vector.
inline std::vector<int> MakeIntSequence(int count, int first)
{
    std::vector<int> values;
    if (count <= 0)
        return values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

} // namespace Talvor::Geometry
