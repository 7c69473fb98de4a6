#pragma once
// Small vector and index helpers shared by the polygon mesh utilities, float and double.

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/VectorUtilities.h"
#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Span.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Talvor::Geometry
{

// N consecutive vectors of the span from startIndex on. Throws std::logic_error
// "values.size() - startIndex >= N" when the span holds fewer.
template <int N, typename T>
std::array<Matrix<3, 1, T>, N> MakeArray(Span<const Matrix<3, 1, T>> values, int startIndex)
{
    TALVOR_REQUIRE(values.size() - startIndex >= N, "");
    std::array<Matrix<3, 1, T>, N> result;
    for (int i = 0; i < N; ++i)
        result[static_cast<std::size_t>(i)] = values[startIndex + i];
    return result;
}

// Half the length of (b - a) x (c - a).
template <typename T>
T TriangleArea(const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b, const Matrix<3, 1, T>& c)
{
    return T(0.5) * Length(Cross(b - a, c - a));
}

// A normalised copy; a zero or infinite length gives (1, 0, 0).
template <typename T>
Matrix<3, 1, T> NormalizedCopy(Matrix<3, 1, T> v)
{
    return Vector3Normalize(v);
}

template <typename T>
void NormalizeAll(Span<Matrix<3, 1, T>> vectors)
{
    for (Matrix<3, 1, T>& v : vectors)
        Vector3Normalize(v);
}

inline void OffsetIndices(Span<int> indices, int offset)
{
    for (int& index : indices)
        index += offset;
}

// Turns sums into means; an entry with count 0 is left as it is (no contribution, so still its start).
template <typename T>
void DivideByCounts(Span<Matrix<3, 1, T>> sums, Span<const int> counts)
{
    TALVOR_REQUIRE(sums.size() == counts.size(), "");
    for (int i = 0; i < sums.size(); ++i)
        if (counts[i] != 0)
            sums[i] /= static_cast<T>(counts[i]);
}

// sums[k] += value and counts[k] += 1 for each index k.
template <typename T>
void AccumulateAtIndices(Span<const int> indices, const Matrix<3, 1, T>& value, Span<Matrix<3, 1, T>> sums,
                         Span<int> counts)
{
    for (const int k : indices)
    {
        sums[k] += value;
        counts[k] += 1;
    }
}

inline void CountAtIndices(Span<const int> indices, Span<int> counts)
{
    for (const int k : indices)
        counts[k] += 1;
}

template <typename T>
Span<const Matrix<3, 1, T>> MakeSpan(const std::vector<Matrix<3, 1, T>>& vectors)
{
    return Span<const Matrix<3, 1, T>>(vectors);
}

// Scratch room for one polygon's corners: on the stack for usual corner counts, so that per-polygon and
// per-query calls do not allocate, and in a heap buffer kept for reuse beyond that. The span of Get is
// valid until the next call.
template <typename E, std::size_t N = 16>
class CornerBuffer
{
public:
    // count must not be negative.
    Span<E> Get(int count)
    {
        if (static_cast<std::size_t>(count) <= N)
            return Span<E>(local_.data(), count);
        heap_.resize(static_cast<std::size_t>(count));
        return Span<E>(heap_.data(), count);
    }

private:
    std::array<E, N> local_;
    std::vector<E> heap_;
};

} // namespace Talvor::Geometry
