/*
 * Pins the 64-bit fingerprints of scalars, ranges and vectors, so a change to the byte order, the
 * starting seed or the folding shows up as a changed constant. HashRange folds elements in turn
 * from seed 0; HashCombineRange exposes that running seed, which the last test carries across two
 * ranges.
 */
#include "Geometry/Native/ScalarHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

// The expected values below were computed independently of this code (FNV-1a-64 over the little-endian
// bytes, folded by h ^= x + 0x9e3779b9 + (h << 6) + (h >> 2)). Stored fingerprints depend on them.
TEST(ScalarHashTest, KnownFingerprints)
{
    EXPECT_EQ(HashScalar(0), 0x4d25767f9dce13f5ull);
    // From seed 0 the fold just adds 0x9e3779b9 to the element's hash, so this is the scalar value
    // above plus that constant. Four zero bytes hash alike as int or float.
    EXPECT_EQ(HashRange(std::vector<int>{0}), 0x4d2576803c058daeull);
    EXPECT_EQ(HashRange(std::vector<float>{0.0f}), 0x4d2576803c058daeull);
    // Bytes are hashed, not values: -0.0f has its sign bit set and differs from 0.0f, although the
    // two compare equal.
    EXPECT_EQ(HashRange(std::vector<float>{-0.0f}), 0x4d24f6803c04b42eull);
    EXPECT_EQ(HashRange(std::vector<float>{1.5f, -2.25f, 3.0f}), 0xc6d941d4d0bf0ca1ull);
    EXPECT_EQ(HashRange(std::vector<float>{3.0f, 1.5f, -2.25f}), 0xad9a589b08dbeab0ull);
    EXPECT_EQ(HashRange(std::vector<double>{1.0, -0.5}), 0x2b5f7903b170ff8cull);
    EXPECT_EQ(HashRange(std::vector<std::int64_t>{-1, std::int64_t(1) << 40}), 0x8c577c70043bf326ull);
    EXPECT_EQ(HashRange(std::vector<int>{0, 1, 2, 3, -7}), 0xd2a804c683960d17ull);
}

TEST(ScalarHashTest, VectorsHashAsTheirScalars)
{
    const std::vector<Vector3f> points = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    EXPECT_EQ(HashRange(points), 0x4fcc88333aec6875ull);
    const std::vector<float> flat = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(HashRange(points), HashRange(flat));
}

TEST(ScalarHashTest, FoldingRangesInTurnEqualsFoldingTheirConcatenation)
{
    const std::vector<int> a = {4, 8, 15};
    const std::vector<int> b = {16, 23, 42};
    std::vector<int> both = a;
    both.insert(both.end(), b.begin(), b.end());

    std::uint64_t seed = 0;
    HashCombineRange(seed, a.begin(), a.end());
    HashCombineRange(seed, b.begin(), b.end());
    EXPECT_EQ(seed, HashRange(both));

    const std::vector<int> none;
    // An empty range leaves any seed as it was, so an empty vector hashes to 0.
    std::uint64_t kept = 0x1234;
    HashCombineRange(kept, none.begin(), none.end());
    EXPECT_EQ(kept, 0x1234u);
    EXPECT_EQ(HashRange(none), 0u);
}

} // namespace
} // namespace Talvor::Geometry
