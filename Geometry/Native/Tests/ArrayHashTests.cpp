/*
 * Pins the 64-bit hash of three-component point arrays to fixed values and checks what it may
 * depend on: the bits of x, y and z and the element type, but not the memory layout. One helper
 * makes a reference array of Float4 slots and another spreads the same points over a chosen
 * stride, so the overloads can be compared with each other. The parallel hash is compared with a
 * serial reconstruction from per-chunk hashes. Each test builds its own arrays, so the tests can
 * run in any order.
 */
#include "Geometry/Native/ArrayHash.h"

#include "Geometry/Native/ScalarHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Talvor
{
namespace
{

using Geometry::Matrix;

// Points (i, i / 2, -i), exact in float.
std::vector<Float4> MakeSlots(int count)
{
    std::vector<Float4> slots(static_cast<std::size_t>(count));
    // The largest count used here is 420000, well below 2^24, so neither i nor i / 2 is rounded.
    // The w of 7 is filler that must not reach the hash.
    for (int i = 0; i < count; ++i)
        slots[i] = Float4{float(i), float(i) * 0.5f, -float(i), 7.0f};
    return slots;
}

// The same points, three floats at the start of each stride-byte element.
std::vector<unsigned char> MakeStrided(const std::vector<Float4>& slots, int stride)
{
    // The 0xAB fill gives the gaps between points a non-zero content, so a hash that read them
    // would differ from the packed one. The stride must be at least 12, or the last copy would run
    // past the buffer.
    std::vector<unsigned char> bytes(slots.size() * static_cast<std::size_t>(stride), 0xAB);
    for (std::size_t i = 0; i < slots.size(); ++i)
        std::memcpy(bytes.data() + i * stride, &slots[i], 3 * sizeof(float));
    return bytes;
}

// The other tests compare hashes with each other and would still pass if the hash changed
// everywhere at once; these constants would not.
TEST(ArrayHashTest, PinnedValues)
{
    // Computed independently of this code from the definition of the hash.
    const std::vector<Float4> one{{1.0f, 2.0f, 3.0f, 0.0f}};
    EXPECT_EQ(HashArray(one.data(), 1), 0xbf53b5c0124efc93ull);
    const std::vector<Float4> two{{1.0f, 2.0f, 3.0f, 0.0f}, {-0.5f, 0.25f, 1e6f, 0.0f}};
    EXPECT_EQ(HashArray(two.data(), 2), 0xdc4ef77fb5f5ebf9ull);
    const Matrix<3, 1, double> packed(1.0, 2.0, 3.0);
    EXPECT_EQ(HashArray(&packed, 1), 0x84e34afad745cfe6ull);
    // 120000 points are more than one chunk, so this pins the folding of chunks as well: 50000,
    // 50000 and 20000.
    const std::vector<Float4> large = MakeSlots(120000);
    EXPECT_EQ(HashArrayParallel(large.data(), 120000), 0xd1f3f0fa87183155ull);
}

TEST(ArrayHashTest, EmptyAndNegativeCountsHashToZero)
{
    const std::vector<Float4> slots = MakeSlots(3);
    EXPECT_EQ(HashArray(slots.data(), 0), 0u);
    EXPECT_EQ(HashArray(slots.data(), -4), 0u);
    EXPECT_EQ(HashArrayParallel(slots.data(), -4), 0u);
    // A count of minus one chunk or more must not be taken for a number of chunks.
    EXPECT_EQ(HashArrayParallel(slots.data(), -2 * ArrayHashChunkSize), 0u);
    // Dividing -120000 by the chunk size truncates to -2, a negative chunk count, here through the
    // stride overload.
    EXPECT_EQ(HashArrayParallel(reinterpret_cast<const float*>(slots.data()), -120000, 16), 0u);
}

TEST(ArrayHashTest, FloatLayoutsOfTheSameValuesHashAlike)
{
    const std::vector<Float4> slots = MakeSlots(1000);
    const std::uint64_t expected = HashArray(slots.data(), 1000);
    std::vector<Matrix<3, 1, float>> packed;
    for (const Float4& s : slots)
        packed.emplace_back(s.x, s.y, s.z);
    EXPECT_EQ(HashArray(packed.data(), 1000), expected);
    // Stride 12 is packed and 16 matches Float4, while 20 and 32 leave gaps of 8 and 20 bytes.
    // Multiples of four keep the floats aligned.
    for (const int stride : {12, 16, 20, 32})
    {
        const std::vector<unsigned char> bytes = MakeStrided(slots, stride);
        EXPECT_EQ(HashArray(reinterpret_cast<const float*>(bytes.data()), 1000, stride), expected) << stride;
    }
}

TEST(ArrayHashTest, TheFourthFloatOfASlotIsNeverRead)
{
    std::vector<Float4> slots = MakeSlots(10);
    const std::uint64_t before = HashArray(slots.data(), 10);
    slots[4].w = -123.0f;
    EXPECT_EQ(HashArray(slots.data(), 10), before);
    // The counter-check: changing y from 2 to 3 in the same slot must show.
    slots[4].y += 1.0f;
    EXPECT_NE(HashArray(slots.data(), 10), before);
}

TEST(ArrayHashTest, BitPatternsAndPrecisionMatter)
{
    const Matrix<3, 1, float> zero(0.0f, 0.0f, 0.0f);
    const Matrix<3, 1, float> negativeZero(0.0f, -0.0f, 0.0f);
    // The two zeros compare equal as floats and differ in the sign bit alone.
    EXPECT_NE(HashArray(&zero, 1), HashArray(&negativeZero, 1));
    const Matrix<3, 1, double> zeroDouble(0.0, 0.0, 0.0);
    // Both operands consist of zero bits, so the element type must make the difference.
    EXPECT_NE(HashArray(&zero, 1), HashArray(&zeroDouble, 1));
}

TEST(ArrayHashTest, DoublesHashedAsFloatEqualTheirNarrowedSlots)
{
    // The counts cover less than a chunk, exactly one chunk, and two chunks with a remainder of
    // 20001.
    for (const int count : {7, 50000, 120001})
    {
        std::vector<Matrix<3, 1, double>> doubles;
        std::vector<Float4> slots;
        for (int i = 0; i < count; ++i)
        {
            // Most of these values have no exact float form, so the hash must round them just as
            // the float casts below do.
            doubles.emplace_back(i * 0.1, 1.0 / (i + 1), -i * 3.3);
            slots.push_back(Float4{float(i * 0.1), float(1.0 / (i + 1)), float(-i * 3.3), 0.0f});
        }
        EXPECT_EQ(HashArrayParallelAsFloat(doubles.data()->data(), count, sizeof(doubles[0])),
                  HashArrayParallel(slots.data(), count))
            << count;
    }
}

// The chunked value: the hashes of 50000-point chunks, each hashed again and folded in order.
std::uint64_t ChunkedOracle(const std::vector<Float4>& slots)
{
    const int count = static_cast<int>(slots.size());
    std::uint64_t result = 0;
    for (int first = 0; first < count; first += ArrayHashChunkSize)
    {
        // The last chunk may be short: at 120000 points it holds 20000.
        const int size = std::min(ArrayHashChunkSize, count - first);
        Geometry::HashFold(result, Geometry::HashScalar(HashArray(slots.data() + first, size)));
    }
    return result;
}

TEST(ArrayHashTest, ChunkBoundaries)
{
    for (const int count : {49999, 50000, 100000, 120000})
    {
        const std::vector<Float4> slots = MakeSlots(count);
        // A single full chunk already takes the chunked form, so 49999 and 50000 points follow
        // different rules.
        const std::uint64_t expected =
            count < ArrayHashChunkSize ? HashArray(slots.data(), count) : ChunkedOracle(slots);
        EXPECT_EQ(HashArrayParallel(slots.data(), count), expected) << count;
        const std::vector<unsigned char> bytes = MakeStrided(slots, 12);
        EXPECT_EQ(HashArrayParallel(reinterpret_cast<const float*>(bytes.data()), count, 12), expected) << count;
        if (count >= ArrayHashChunkSize)
        {
            // Shows that the two forms really differ; otherwise a misplaced threshold would go
            // unnoticed.
            EXPECT_NE(HashArrayParallel(slots.data(), count), HashArray(slots.data(), count)) << count;
        }
    }
}

TEST(ArrayHashTest, ParallelValueDoesNotDependOnScheduling)
{
    // 420000 points make eight full chunks and one of 20000, enough for workers to finish in
    // varying order.
    const std::vector<Float4> slots = MakeSlots(420000);
    const std::uint64_t first = HashArrayParallel(slots.data(), 420000);
    for (int run = 0; run < 20; ++run)
        ASSERT_EQ(HashArrayParallel(slots.data(), 420000), first) << run;
}

} // namespace
} // namespace Talvor
