#pragma once
// 64-bit content hashes of arrays of 3-component points. Each component is hashed with FNV-1a over
// its bytes, that hash once more as an 8-byte value, and the result folded into the running seed with
// the golden-ratio combine. The value depends only on the sequence of component values: vertex slots,
// packed and strided floats with the same values hash alike. Float and double arrays differ.
// HashArrayParallel cuts arrays of 50000 points or more into chunks hashed on worker threads and folds
// the chunk hashes in order; its value differs from HashArray's for such arrays.

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/RayTracing/Float4.h"

#include <cstdint>

namespace Talvor
{

// Number of points per chunk of HashArrayParallel; smaller arrays are hashed serially.
inline constexpr int ArrayHashChunkSize = 50000;

// Vertex slots: x, y, z of each slot; the fourth float is never read. A count below 1 hashes to 0.
std::uint64_t HashArray(const Float4* data, int count);
// Packed points.
std::uint64_t HashArray(const Geometry::Matrix<3, 1, float>* data, int count);
std::uint64_t HashArray(const Geometry::Matrix<3, 1, double>* data, int count);
// Three floats (or doubles) at the start of each element, elements stride bytes apart.
std::uint64_t HashArray(const float* data, int count, int stride);
std::uint64_t HashArray(const double* data, int count, int stride);

std::uint64_t HashArrayParallel(const Float4* data, int count);
std::uint64_t HashArrayParallel(const Geometry::Matrix<3, 1, float>* data, int count);
std::uint64_t HashArrayParallel(const Geometry::Matrix<3, 1, double>* data, int count);
std::uint64_t HashArrayParallel(const float* data, int count, int stride);
std::uint64_t HashArrayParallel(const double* data, int count, int stride);
// HashArrayParallel of the floats nearest to strided doubles, without copying them: the hash that float
// vertex slots built from those doubles have.
std::uint64_t HashArrayParallelAsFloat(const double* data, int count, int stride);

} // namespace Talvor
