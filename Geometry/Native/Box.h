#pragma once
// Axis-aligned box in one to three dimensions over int, float or double, held as its minimum and then its
// maximum corner. Nothing orders the corners: a box is empty when on some axis its minimum exceeds its
// maximum (a NaN axis never makes it empty). The canonical empty box has every minimum at the largest
// finite value and every maximum at its negative. Int arithmetic that could overflow (differences,
// products, squared sums, ray slabs) is done in 64 bits and wraps or saturates instead.
//
// Corner i takes axis N-1-k from the maximum when bit k of i is set: for N = 2 corner 1 is (min x, max y).
// The 2-D tests (outcode, segment, point in triangle, box-triangle) read x and y only and exist for N >= 2.

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/Ray.h"
#include "Geometry/Native/ScalarUtilities.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Talvor::Geometry
{

namespace Detail
{
// Report the failed checks of Box::dim and Box::intersects for the instance <N,T>.
template <int N, typename T>
void ReportBoxDimCheck();
template <int N, typename T>
void ReportBoxIntersectsCheck();
// Report an axis at or beyond N given to Box::SetDim.
template <int N, typename T>
void ReportBoxSetDimCheck();

// Int sums, differences and products wrap modulo 2^32 instead of overflowing.
template <typename T>
constexpr T Add(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b));
    else
        return a + b;
}
template <typename T>
constexpr T Subtract(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
    else
        return a - b;
}
template <typename T>
constexpr T Multiply(T a, T b)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<std::uint64_t>(static_cast<std::int64_t>(a)) *
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(b)));
    else
        return a * b;
}
// (a - b) * f for the ray slabs; int results saturate at the int range.
template <typename T>
constexpr T SlabParameter(T a, T b, T f)
{
    if constexpr (std::is_integral_v<T>)
    {
        const std::int64_t p = (static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b)) * f;
        if (p > std::numeric_limits<T>::max())
            return std::numeric_limits<T>::max();
        if (p < std::numeric_limits<T>::min())
            return std::numeric_limits<T>::min();
        return static_cast<T>(p);
    }
    else
        return (a - b) * f;
}
// Halving: int divides by 2 truncating toward zero, float and double multiply by 0.5.
template <typename T>
constexpr T Half(T a)
{
    if constexpr (std::is_integral_v<T>)
        return a / 2;
    else
        return a * T(0.5);
}
// min + (max - min) / 2; for int formed in 64 bits, so that it is exact for every box whose centre an
// int holds.
template <typename T>
constexpr T Midpoint(T min, T max)
{
    if constexpr (std::is_integral_v<T>)
    {
        const std::int64_t low = min;
        return static_cast<T>(low + (static_cast<std::int64_t>(max) - low) / 2);
    }
    else
        return min + (max - min) * T(0.5);
}
// The sign of the 2-D cross product (b - a) x (p - a) is positive; exact for every int.
template <typename T>
constexpr bool IsLeftOf(T ax, T ay, T bx, T by, T px, T py)
{
    if constexpr (std::is_integral_v<T>)
    {
        // Differences of ints stay below 2^32, so the products reach 2^64 and their difference 2^65: too
        // much for 64 bits. The double estimate is off by less than 2^13; when it lies below 2^62 the true
        // value lies below 2^63 and the product difference taken modulo 2^64 is exact.
        using W = std::int64_t;
        using U = std::uint64_t;
        const W ex = W(bx) - W(ax), ey = W(by) - W(ay), qx = W(px) - W(ax), qy = W(py) - W(ay);
        const double estimate = double(ex) * double(qy) - double(ey) * double(qx);
        if (!(std::abs(estimate) < 0x1p62))
            return estimate > 0;
        return static_cast<W>(U(ex) * U(qy) - U(ey) * U(qx)) > 0;
    }
    else
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax) > T(0);
}
} // namespace Detail

template <int N, typename T>
class Box;

namespace Detail
{
// The parameters at which the ray enters (the largest near slab parameter) and leaves (the smallest far
// one) the box's slabs, axes from x.
template <int N, typename T>
constexpr void SlabInterval(const Box<N, T>& box, const Ray<N, T>& ray, T& tmin, T& tmax)
{
    for (int i = 0; i < N; ++i)
    {
        const T a = SlabParameter(box.GetMin()[i], ray.origin[i], ray.inverseDirection[i]);
        const T b = SlabParameter(box.GetMax()[i], ray.origin[i], ray.inverseDirection[i]);
        const T nearT = a < b ? a : b;
        const T farT = a < b ? b : a;
        if (i == 0 || nearT > tmin)
            tmin = nearT;
        if (i == 0 || farT < tmax)
            tmax = farT;
    }
}
} // namespace Detail

// A bounding sphere: the centre, then the radius.
template <int N, typename T>
struct BoxSphere
{
    Matrix<N, 1, T> center;
    T radius;
};

template <int N, typename T>
class Box
{
    static_assert(N >= 1 && N <= 3, "boxes have one to three axes");

public:
    using Point = Matrix<N, 1, T>;

    Box() = default;
    constexpr Box(const Point& minimum, const Point& maximum) : min_(minimum), max_(maximum) {}
    // halfExtent = size / 2 (int: truncated) when sizeIsFullExtent is set, else size itself.
    constexpr Box(const Point& center, const Point& size, bool sizeIsFullExtent)
    {
        for (int i = 0; i < N; ++i)
        {
            const T h = sizeIsFullExtent ? Detail::Half(size[i]) : size[i];
            min_[i] = Detail::Subtract(center[i], h);
            max_[i] = Detail::Add(center[i], h);
        }
    }

    static constexpr Box Empty()
    {
        Box box;
        box.SetEmpty();
        return box;
    }
    constexpr void SetEmpty()
    {
        min_.Fill(LargestValue<T>());
        max_.Fill(-LargestValue<T>());
    }
    constexpr bool IsEmpty() const
    {
        for (int i = 0; i < N; ++i)
            if (max_[i] < min_[i])
                return true;
        return false;
    }

    constexpr const Point& GetMin() const { return min_; }
    constexpr Point& GetMin() { return min_; }
    constexpr const Point& GetMax() const { return max_; }
    constexpr Point& GetMax() { return max_; }

    static constexpr int CornerCount() { return 1 << N; }
    // Bits of index at N and above are ignored.
    constexpr Point Corner(int index) const
    {
        Point p = min_;
        for (int k = 0; k < N; ++k)
            if (index & (1 << k))
                p[N - 1 - k] = max_[N - 1 - k];
        return p;
    }

    constexpr Point GetSize() const
    {
        Point s;
        for (int i = 0; i < N; ++i)
            s[i] = Detail::Subtract(max_[i], min_[i]);
        return s;
    }
    // max - min on the axis; an axis at or beyond N is reported as a failed check and gives 0.
    T dim(unsigned coord) const
    {
        if (coord >= static_cast<unsigned>(N))
        {
            Detail::ReportBoxDimCheck<N, T>();
            return T(0);
        }
        return Detail::Subtract(max_[coord], min_[coord]);
    }
    T GetWidth() const { return dim(0); }
    T GetHeight() const { return dim(1); }
    T GetDepth() const { return dim(2); }
    // 0 for an empty box, else the product of the sizes (a length, an area or a volume).
    constexpr T GetVolume() const
    {
        if (IsEmpty())
            return T(0);
        T volume = Detail::Subtract(max_[0], min_[0]);
        for (int i = 1; i < N; ++i)
            volume = Detail::Multiply(volume, Detail::Subtract(max_[i], min_[i]));
        return volume;
    }
    // Ties keep the lower axis.
    unsigned GetLargestAxis() const
    {
        return FindAxis([](T size, T best) { return size > best; });
    }
    unsigned GetSmallestAxis() const
    {
        return FindAxis([](T size, T best) { return size < best; });
    }
    constexpr Point GetCenter() const
    {
        Point c;
        for (int i = 0; i < N; ++i)
            c[i] = Detail::Midpoint(min_[i], max_[i]);
        return c;
    }
    // The centre and the distance from it to the minimum corner (float: root taken in double; int: the
    // double root truncated, at most 2147483647).
    BoxSphere<N, T> GetBoundingSphere() const
    {
        const Point center = GetCenter();
        if constexpr (std::is_integral_v<T>)
        {
            std::uint64_t sum = 0;
            for (int i = 0; i < N; ++i)
            {
                const std::int64_t d = static_cast<std::int64_t>(center[i]) - static_cast<std::int64_t>(min_[i]);
                sum += static_cast<std::uint64_t>(d * d);
            }
            const double root = std::sqrt(static_cast<double>(sum));
            return {center, root >= 2147483647.0 ? std::numeric_limits<T>::max() : static_cast<T>(root)};
        }
        else
            return {center, Length(Point(center - min_))};
    }

    constexpr void SetCenter(const Point& point)
    {
        const Point center = GetCenter();
        for (int i = 0; i < N; ++i)
        {
            const T delta = Detail::Subtract(point[i], center[i]);
            min_[i] = Detail::Add(min_[i], delta);
            max_[i] = Detail::Add(max_[i], delta);
        }
    }
    // Keeps the axis centre and gives it the extent size (int: an odd size loses one unit). An axis at
    // or beyond N is reported as a failed check and changes nothing.
    void SetDim(unsigned axis, T size)
    {
        if (axis >= static_cast<unsigned>(N))
        {
            Detail::ReportBoxSetDimCheck<N, T>();
            return;
        }
        const T c = Detail::Midpoint(min_[axis], max_[axis]);
        const T h = Detail::Half(size);
        max_[axis] = Detail::Add(c, h);
        min_[axis] = Detail::Subtract(c, h);
    }
    constexpr void Translate(const Point& offset)
    {
        for (int i = 0; i < N; ++i)
        {
            min_[i] = Detail::Add(min_[i], offset[i]);
            max_[i] = Detail::Add(max_[i], offset[i]);
        }
    }
    // The minimum corner lands on the point; the size is kept.
    constexpr void MoveTo(const Point& point)
    {
        for (int i = 0; i < N; ++i)
            max_[i] = Detail::Add(Detail::Subtract(max_[i], min_[i]), point[i]);
        min_ = point;
    }
    constexpr void Grow(T amount)
    {
        for (int i = 0; i < N; ++i)
        {
            min_[i] = Detail::Subtract(min_[i], amount);
            max_[i] = Detail::Add(max_[i], amount);
        }
    }
    // Lower margins from the margins' minimum, upper margins from their maximum.
    constexpr void Grow(const Box& margins)
    {
        for (int i = 0; i < N; ++i)
        {
            min_[i] = Detail::Subtract(min_[i], margins.min_[i]);
            max_[i] = Detail::Add(max_[i], margins.max_[i]);
        }
    }
    // Strict comparisons: a NaN coordinate changes nothing.
    constexpr void Expand(const Point& point)
    {
        for (int i = 0; i < N; ++i)
        {
            if (point[i] < min_[i])
                min_[i] = point[i];
            if (point[i] > max_[i])
                max_[i] = point[i];
        }
    }
    // An empty other box changes nothing.
    constexpr void Expand(const Box& other)
    {
        if (other.IsEmpty())
            return;
        Expand(other.min_);
        Expand(other.max_);
    }
    // An empty other box makes this box the canonical empty box; disjoint boxes leave an empty box.
    constexpr void IntersectWith(const Box& other)
    {
        if (other.IsEmpty())
        {
            SetEmpty();
            return;
        }
        for (int i = 0; i < N; ++i)
        {
            if (other.min_[i] > min_[i])
                min_[i] = other.min_[i];
            if (other.max_[i] < max_[i])
                max_[i] = other.max_[i];
        }
    }
    // lower gets max[axis] = value, upper min[axis] = value; an axis at or beyond N only copies.
    constexpr void Split(unsigned axis, T value, Box& lower, Box& upper) const
    {
        lower = *this;
        upper = *this;
        if (axis < static_cast<unsigned>(N))
        {
            lower.max_[axis] = value;
            upper.min_[axis] = value;
        }
    }

    // min <= point <= max on every axis; a NaN fails.
    constexpr bool Contains(const Point& point) const
    {
        for (int i = 0; i < N; ++i)
            if (!(min_[i] <= point[i] && point[i] <= max_[i]))
                return false;
        return true;
    }
    // Both corners of the other box inside; emptiness is not tested.
    constexpr bool Contains(const Box& other) const { return Contains(other.min_) && Contains(other.max_); }
    // Touching boxes overlap; an empty box overlaps nothing.
    constexpr bool Overlaps(const Box& other) const
    {
        if (IsEmpty() || other.IsEmpty())
            return false;
        for (int i = 0; i < N; ++i)
            if (other.min_[i] > max_[i] || min_[i] > other.max_[i])
                return false;
        return true;
    }

    // The slab test inside the open interval (f0, f1): on a hit t (may be null) receives the entry
    // parameter, negative when the origin is inside. f0 > f1 (or a NaN bound) is reported as a failed
    // check and gives false with t untouched.
    bool intersects(const Ray<N, T>& ray, const T& f0, const T& f1, T* t) const
    {
        if (!(f0 <= f1))
        {
            Detail::ReportBoxIntersectsCheck<N, T>();
            return false;
        }
        T tmin = T(0);
        T tmax = T(0);
        Detail::SlabInterval(*this, ray, tmin, tmax);
        if (tmin > tmax || tmin >= f1 || tmax <= f0)
            return false;
        if (t != nullptr)
            *t = tmin;
        return true;
    }

    // The x-y members below are templates so that the explicit instantiation of a one-dimensional box
    // leaves them out on every compiler.

    // Bits 1 / 2: x below / above the box; 4 / 8: y below / above. Strict comparisons.
    template <int M = N>
    constexpr int GetOutcode(const Point& point) const requires(M >= 2)
    {
        int code = 0;
        if (point[0] < min_[0])
            code |= 1;
        else if (point[0] > max_[0])
            code |= 2;
        if (point[1] < min_[1])
            code |= 4;
        else if (point[1] > max_[1])
            code |= 8;
        return code;
    }
    // The outcodes share no bit: the segment is not wholly beyond one side (it is not clipped).
    template <int M = N>
    constexpr bool MayIntersectSegment(const Point& p0, const Point& p1) const requires(M >= 2)
    {
        return (GetOutcode(p0) & GetOutcode(p1)) == 0;
    }
    // Inside the triangle in x and y for either winding; points on an edge line count as not positive
    // there, so boundary points fall by edge and winding.
    template <int M = N>
    static constexpr bool IsPointInTriangle(const Point& p, const Point& a, const Point& b,
                                            const Point& c) requires(M >= 2)
    {
        const bool sab = Detail::IsLeftOf(a[0], a[1], b[0], b[1], p[0], p[1]);
        const bool sac = Detail::IsLeftOf(a[0], a[1], c[0], c[1], p[0], p[1]);
        if (sac == sab)
            return false;
        const bool sbc = Detail::IsLeftOf(b[0], b[1], c[0], c[1], p[0], p[1]);
        return sbc == sab;
    }
    // A conservative test: a vertex inside, an edge not wholly beyond one side, or a corner of the
    // box's x-y rectangle inside the triangle.
    template <int M = N>
    constexpr bool IntersectsTriangle(const Point& a, const Point& b, const Point& c) const requires(M >= 2)
    {
        if (Contains(a) || Contains(b) || Contains(c))
            return true;
        if (MayIntersectSegment(a, b) || MayIntersectSegment(b, c) || MayIntersectSegment(a, c))
            return true;
        const T xs[2] = {min_[0], max_[0]};
        const T ys[2] = {min_[1], max_[1]};
        for (int corner = 0; corner < 4; ++corner)
        {
            Point p = min_;
            p[0] = xs[corner >> 1];
            p[1] = ys[corner & 1];
            if (IsPointInTriangle(p, a, b, c))
                return true;
        }
        return false;
    }

private:
    // The first axis whose size no later axis beats.
    template <typename Beats>
    unsigned FindAxis(Beats beats) const
    {
        unsigned best = 0;
        T bestSize = dim(0);
        for (unsigned i = 1; i < static_cast<unsigned>(N); ++i)
        {
            const T size = dim(i);
            if (beats(size, bestSize))
            {
                best = i;
                bestSize = size;
            }
        }
        return best;
    }

    Point min_;
    Point max_;
};

// The box bounding the eight transformed corners; an empty box gives the canonical empty box.
template <typename T>
Box<3, T> TransformBox(const Matrix<3, 4, T>& transform, const Box<3, T>& box)
{
    Box<3, T> result = Box<3, T>::Empty();
    if (box.IsEmpty())
        return result;
    for (int i = 0; i < 8; ++i)
        result.Expand(transform * box.Corner(i));
    return result;
}

// The ray from its origin forward against the box. A hit gives t = the entry parameter, or the exit
// parameter when the origin is inside; a miss gives t = the exit parameter. t may be null.
bool IntersectRayWithBox(const Box<3, float>& box, const Ray<3, float>& ray, float* t);

} // namespace Talvor::Geometry
