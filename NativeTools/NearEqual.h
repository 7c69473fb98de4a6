#pragma once

namespace Talvor
{

// True when tolerance >= 0 and -tolerance < a - b < tolerance; both comparisons are strict, so a zero
// tolerance is never met.
template <typename T>
constexpr bool NearEqual(T a, T b, T tolerance)
{
    const T difference = a - b;
    return tolerance >= T(0) && -tolerance < difference && difference < tolerance;
}

} // namespace Talvor
