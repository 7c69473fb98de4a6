#pragma once
// The 64-bit array fingerprint: every scalar is hashed alone by FNV-1a over its little-endian bytes, and
// the scalar hashes are folded into a running value by h ^= x + 0x9e3779b9 + (h << 6) + (h >> 2).
// Floating-point values hash by their bit patterns (0 and -0 differ). Files and caches store these
// values, so the scheme must never change.

#include "Geometry/Native/Matrix.h"

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Talvor::Geometry
{

static_assert(std::endian::native == std::endian::little, "the fingerprints hash little-endian bytes");

template <typename S>
concept HashableScalar = std::is_arithmetic_v<S> &&(sizeof(S) == 4 || sizeof(S) == 8);

// FNV-1a with the 64-bit offset basis and prime over the scalar's bytes in memory order.
template <HashableScalar S>
constexpr std::uint64_t HashScalar(S value)
{
    const auto bytes = std::bit_cast<std::array<unsigned char, sizeof(S)>>(value);
    std::uint64_t x = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes)
    {
        x ^= b;
        x *= 0x100000001b3ull;
    }
    return x;
}

// Folds one scalar hash into the running value.
constexpr void HashFold(std::uint64_t& h, std::uint64_t x)
{
    h ^= x + 0x9e3779b9ull + (h << 6) + (h >> 2);
}

// Folds a scalar, or every element of a matrix value in element order.
template <HashableScalar S>
constexpr void HashCombineValue(std::uint64_t& h, S value)
{
    HashFold(h, HashScalar(value));
}
template <int R, int C, typename T>
constexpr void HashCombineValue(std::uint64_t& h, const Matrix<R, C, T>& value)
{
    for (const T& e : value)
        HashCombineValue(h, e);
}

// Folds every scalar of the range into the caller's seed; an empty range leaves it unchanged.
template <typename Iterator>
constexpr void HashCombineRange(std::uint64_t& seed, Iterator begin, Iterator end)
{
    for (; begin != end; ++begin)
        HashCombineValue(seed, *begin);
}

// The fold of every scalar of the range from the seed 0; an empty range gives 0.
template <typename Iterator>
constexpr std::uint64_t HashRange(Iterator begin, Iterator end)
{
    std::uint64_t h = 0;
    HashCombineRange(h, begin, end);
    return h;
}
template <typename V, typename Allocator>
std::uint64_t HashRange(const std::vector<V, Allocator>& values)
{
    return HashRange(values.begin(), values.end());
}

} // namespace Talvor::Geometry
