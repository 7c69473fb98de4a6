/*
 * Checks Box in one to three dimensions over int, float and double, together with its ray,
 * triangle and transform functions. A typed suite runs the same source on nine instances, while
 * the plain tests use numbers worked out by hand for particular types. Random inputs are compared
 * with oracles computed in double; where the answer is a yes or no, inputs too close to a boundary
 * are skipped, since rounding could decide them either way. The fixtures hold an AssertionCapture,
 * through which tests read the assertions that misuse of a box reports.
 */
#include "Geometry/Native/Box.h"
#include "Geometry/Native/VectorUtilities.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

namespace Talvor::Geometry
{
namespace
{

using Testing::AssertionCapture;

// Trivial copyability allows boxes to be copied as raw bytes.
static_assert(std::is_trivially_copyable_v<Box<3, float>>);
// Two corners of two doubles and nothing else: no padding and no extra member.
static_assert(sizeof(Box<2, double>) == 4 * sizeof(double));

// The x-y tests need a y axis: one-dimensional boxes do not offer them.
template <int N>
constexpr bool OffersPlanarTests = requires(const Box<N, float>& box, const Matrix<N, 1, float>& p)
{
    // These calls are checked for validity and never run. A single ill-formed one makes the
    // constant false.
    box.GetOutcode(p);
    box.MayIntersectSegment(p, p);
    box.IntersectsTriangle(p, p, p);
    Box<N, float>::IsPointInTriangle(p, p, p, p);
};
static_assert(!OffersPlanarTests<1> && OffersPlanarTests<2> && OffersPlanarTests<3>);

// A googletest type list accepts types but no integers, so this wraps a dimension and an element
// type into one type.
template <int N, typename T>
struct Instance
{
    static constexpr int Dimensions = N;
    using Element = T;
};

// Typed tests derive from this template, so they must reach its names through TestFixture:: or
// this->.
template <typename I>
class BoxInstanceTest : public ::testing::Test
{
protected:
    static constexpr int N = I::Dimensions;
    using T = typename I::Element;
    using B = Box<N, T>;
    using P = Matrix<N, 1, T>;

    // The same value on every axis, which lets one test body build points and boxes of any
    // dimension.
    static P Filled(T value)
    {
        P p;
        p.Fill(value);
        return p;
    }

    // googletest makes a new fixture object for each test, so this is constructed afresh and lives
    // through the whole test body.
    AssertionCapture assertions_;
};
using AllInstances =
    ::testing::Types<Instance<1, int>, Instance<2, int>, Instance<3, int>, Instance<1, float>, Instance<2, float>,
                     Instance<3, float>, Instance<1, double>, Instance<2, double>, Instance<3, double>>;
TYPED_TEST_SUITE(BoxInstanceTest, AllInstances);

TYPED_TEST(BoxInstanceTest, TheCanonicalEmptyBox)
{
    using B = typename TestFixture::B;
    using T = typename TestFixture::T;
    const B empty = B::Empty();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetVolume(), T(0));
    // The lower extreme is the negated maximum, not lowest(). For int the two differ by one:
    // -2147483647 against -2147483648.
    EXPECT_EQ(empty.GetMax()[0], -std::numeric_limits<T>::max());
    EXPECT_EQ(empty.GetMin()[0], std::numeric_limits<T>::max());
    if constexpr (std::is_same_v<T, int>)
    {
        EXPECT_EQ(empty.GetMax()[0], -2147483647);
    }

    B box(TestFixture::Filled(1), TestFixture::Filled(3));
    const B original = box;
    // The empty box is neutral in a union: min(1, max()) stays 1 and max(3, -max()) stays 3.
    box.Expand(empty);
    EXPECT_EQ(box.GetMin(), original.GetMin());
    EXPECT_EQ(box.GetMax(), original.GetMax());

    // One point pulls both corners onto itself. Such a box has zero volume yet is not empty:
    // emptiness means a minimum above a maximum, not a missing extent.
    B point = B::Empty();
    point.Expand(TestFixture::Filled(2));
    EXPECT_FALSE(point.IsEmpty());
    EXPECT_EQ(point.GetMin(), point.GetMax());
    EXPECT_EQ(point.GetVolume(), T(0));

    box.IntersectWith(empty);
    EXPECT_EQ(box.GetMin(), empty.GetMin());
    EXPECT_EQ(box.GetMax(), empty.GetMax());

    // Intersecting [0, 1] with [2, 3] leaves min 2 and max 1. That is empty but not the canonical
    // empty box, so emptiness has to be asked of IsEmpty and not found by comparing with Empty().
    B disjoint(TestFixture::Filled(0), TestFixture::Filled(1));
    disjoint.IntersectWith(B(TestFixture::Filled(2), TestFixture::Filled(3)));
    EXPECT_TRUE(disjoint.IsEmpty());
    EXPECT_NE(disjoint.GetMin(), empty.GetMin());

    // An empty box overlaps nothing, itself included.
    EXPECT_FALSE(empty.Overlaps(empty));
    EXPECT_FALSE(original.Overlaps(empty));
    EXPECT_TRUE(original.Overlaps(original));
    EXPECT_TRUE(original.Contains(original));
}

TYPED_TEST(BoxInstanceTest, AxesBeyondTheBoxAreReportedAndGiveZero)
{
    using B = typename TestFixture::B;
    using T = typename TestFixture::T;
    constexpr int N = TestFixture::N;
    B box(TestFixture::Filled(0), TestFixture::Filled(4));
    EXPECT_EQ(box.dim(N), T(0));
    EXPECT_EQ(box.dim(N - 1), T(4));
    // Of the two calls above, dim(N) is reported and dim(N - 1) is not. The check is fatal because
    // at(0) below needs an entry.
    ASSERT_EQ(this->assertions_.GetCount(), 1);
    // The reported name spells out the template arguments with no space after the comma, for
    // example Box<3,float>::dim.
    const std::string function = std::string("Talvor::Geometry::Box<") + std::to_string(N) + "," +
                                 (std::is_same_v<T, int>     ? "int"
                                  : std::is_same_v<T, float> ? "float"
                                                             : "double") +
                                 ">::dim";
    EXPECT_EQ(this->assertions_.GetFailures().at(0).function, function);
    EXPECT_TRUE(this->assertions_.HasFailure("coord < N"));
    // The depth is the extent of the third axis. With fewer axes it gives zero and adds a second
    // report; with three the count stays at 1.
    EXPECT_EQ(box.GetDepth(), N == 3 ? T(4) : T(0));
    EXPECT_EQ(this->assertions_.GetCount(), N == 3 ? 1 : 2);

    // SetDim beyond the axes changes nothing (and is reported); Split beyond them only copies.
    box.SetDim(N, T(2));
    EXPECT_EQ(box.GetMax(), TestFixture::Filled(4));
    EXPECT_TRUE(this->assertions_.HasFailure("axis < N"));
    B lower, upper;
    box.Split(N, T(1), lower, upper);
    EXPECT_EQ(lower.GetMax(), box.GetMax());
    EXPECT_EQ(upper.GetMin(), box.GetMin());

    EXPECT_EQ(B::CornerCount(), 1 << N);
    // The bits of a corner index choose between minimum and maximum per axis, so the highest
    // index, with N bits set, gives the maximum.
    EXPECT_EQ(box.Corner(B::CornerCount() - 1), box.GetMax());
    // One past the last index has its N low bits clear, for example binary 100 in two dimensions,
    // and so lands on the minimum again.
    EXPECT_EQ(box.Corner(B::CornerCount()), box.GetMin());
}

TYPED_TEST(BoxInstanceTest, RaySlabsAgreeWithAClippingOracle)
{
    using T = typename TestFixture::T;
    constexpr int N = TestFixture::N;
    // Int instances pass without checking anything: the oracle relies on fractional coordinates
    // and quotients.
    if constexpr (!std::is_same_v<T, int>)
    {
        using P = typename TestFixture::P;
        // The seed is fixed, so a failing index can be reproduced, and varies with the dimension.
        std::mt19937 random(29 + N);
        std::uniform_real_distribution<double> element(-3.0, 3.0);
        const Box<N, T> box(TestFixture::Filled(T(-1)), TestFixture::Filled(T(1)));
        int hits = 0;
        for (int i = 0; i < 3000; ++i)
        {
            P origin, direction;
            for (int k = 0; k < N; ++k)
            {
                origin[k] = T(element(random));
                direction[k] = T(element(random));
            }
            const Ray<N, T> ray(origin, direction);
            // Clip the parameter interval [0, 10] against every slab in double.
            double lo = 0, hi = 10;
            bool grazing = false;
            for (int k = 0; k < N; ++k)
            {
                // Read back after the conversion to T, so that the oracle clips exactly the ray
                // the box receives.
                const double o = origin[k], d = direction[k];
                // The parameters at which the ray meets the two planes of the slab. With o = -3
                // and d = 2 they are 1 and 2, so the ray is inside this slab from 1 to 2.
                const double a = (-1 - o) / d, b = (1 - o) / d;
                // The ray is in the box once it has entered the last slab and until it leaves the
                // first, hence the largest entry and the smallest exit.
                lo = std::max(lo, std::min(a, b));
                hi = std::min(hi, std::max(a, b));
            }
            // Near these limits float and double may disagree. A lo still at its starting zero is
            // skipped too, so the comparison runs on rays that enter a slab ahead of their origin.
            grazing = std::abs(lo - hi) < 1e-5 || std::abs(lo) < 1e-5 || std::abs(hi) < 1e-5;
            if (grazing)
                continue;
            const bool expected = lo < hi;
            T t = T(-99);
            const T f0 = 0, f1 = 10;
            ASSERT_EQ(box.intersects(ray, f0, f1, &t), expected) << i;
            hits += expected;
        }
        // Guards against a test that passes on misses alone.
        EXPECT_GT(hits, 150);
    }
}

TEST(BoxTest, IntRoundingAndMeasures)
{
    using B1 = Box<1, int>;
    using P1 = Matrix<1, 1, int>;
    // With true the second argument is the full size, and 5 / 2 truncates to 2. With false it is
    // the half size and is used unchanged.
    const B1 full(P1(0), P1(5), true);
    EXPECT_EQ(full.GetMin()[0], -2);
    EXPECT_EQ(full.GetMax()[0], 2);
    const B1 half(P1(0), P1(5), false);
    EXPECT_EQ(half.GetMin()[0], -5);
    EXPECT_EQ(half.GetMax()[0], 5);
    // The midpoint -1.5 rounds down to -2; truncation towards zero would give -1.
    EXPECT_EQ(B1(P1(-3), P1(0)).GetCenter()[0], -2);
    B1 ten(P1(0), P1(10));
    // The centre 5 stays and the half size is 5 / 2 = 2, so the interval becomes [3, 7].
    ten.SetDim(0, 5);
    EXPECT_EQ(ten.GetMin()[0], 3);
    EXPECT_EQ(ten.GetMax()[0], 7);
    // The centre and the radius are both 1.5 before rounding, and both become 1.
    const BoxSphere<1, int> sphere = B1(P1(0), P1(3)).GetBoundingSphere();
    EXPECT_EQ(sphere.center[0], 1);
    EXPECT_EQ(sphere.radius, 1);

    // Int arithmetic on the canonical empty box and on huge boxes wraps instead of overflowing.
    const Box<3, int> empty = Box<3, int>::Empty();
    // The true difference is -4294967294, which is 2 modulo 2^32.
    EXPECT_EQ(empty.GetSize()[0], static_cast<int>(static_cast<unsigned>(-2147483647) - 2147483647u));
    const Box<3, int> huge(Matrix<3, 1, int>(-2000000000, -2000000000, -2000000000),
                           Matrix<3, 1, int>(2000000000, 2000000000, 2000000000));
    // The extent of 4000000000 does not fit an int, yet the centre must still come out as zero.
    EXPECT_EQ(huge.GetCenter(), (Matrix<3, 1, int>(0, 0, 0)));
    // Half the diagonal is about 3.46e9, beyond the int range, so the radius is held at the
    // largest int. The volume below is computed just to show that the call completes; its value is
    // not checked.
    EXPECT_EQ(huge.GetBoundingSphere().radius, 2147483647);
    (void)huge.GetVolume();
}

TEST(BoxTest, FloatMeasuresAndEdits)
{
    const Box<3, float> cube(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    const BoxSphere<3, float> sphere = cube.GetBoundingSphere();
    EXPECT_EQ(sphere.center, Vector3f(1, 1, 1));
    // Half the diagonal of a cube of side 2: sqrt(12) / 2 = sqrt(3).
    EXPECT_EQ(sphere.radius, static_cast<float>(std::sqrt(3.0)));
    // Ties go to the lower axis: 0 for the cube, 1 for extents (1, 3, 3), and likewise 1 for the
    // smallest of (2, 1, 1).
    EXPECT_EQ(cube.GetLargestAxis(), 0u);
    EXPECT_EQ((Box<3, float>(Vector3f(0, 0, 0), Vector3f(1, 3, 3)).GetLargestAxis()), 1u);
    EXPECT_EQ((Box<3, float>(Vector3f(0, 0, 0), Vector3f(2, 1, 1)).GetSmallestAxis()), 1u);
    EXPECT_EQ(cube.GetVolume(), 8.0f);

    const Box<2, float> flat(Vector2f(0, 0), Vector2f(1, 2));
    // The lowest bit of the index selects y and the next one x, so the last axis varies fastest.
    EXPECT_EQ(flat.Corner(1), Vector2f(0, 2));
    EXPECT_EQ(flat.Corner(2), Vector2f(1, 0));
    EXPECT_EQ((Box<2, float>::CornerCount()), 4);
    EXPECT_EQ(flat.GetVolume(), 2.0f);

    Box<2, double> split(Vector2d(0, 0), Vector2d(10, 10)), lower, upper;
    // The halves share the plane y = 4 and keep the full range in x.
    split.Split(1, 4, lower, upper);
    EXPECT_EQ(lower.GetMax(), Vector2d(10, 4));
    EXPECT_EQ(upper.GetMin(), Vector2d(0, 4));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Box<2, float> withNan(Vector2f(nan, 0), Vector2f(1, 1));
    // Comparisons with NaN are false, so a NaN minimum is not seen as lying above the maximum.
    EXPECT_FALSE(withNan.IsEmpty());
    Box<2, float> unchanged(Vector2f(0, 0), Vector2f(1, 1));
    // Axes are handled separately: the NaN leaves x alone while y still grows to 5.
    unchanged.Expand(Vector2f(nan, 5));
    EXPECT_EQ(unchanged.GetMax(), Vector2f(1, 5));
    EXPECT_FALSE(unchanged.Contains(Vector2f(nan, 0.5f)));

    Box<2, double> moved(Vector2d(1, 1), Vector2d(3, 2));
    // MoveTo places the minimum corner and keeps the size (2, 1). The steps from here on build on
    // each other, so the order of the edits matters.
    moved.MoveTo(Vector2d(10, 10));
    EXPECT_EQ(moved.GetMax(), Vector2d(12, 11));
    moved.SetCenter(Vector2d(0, 0));
    EXPECT_EQ(moved.GetMin(), Vector2d(-1, -0.5));
    moved.Translate(Vector2d(1, 0.5));
    EXPECT_EQ(moved.GetMin(), Vector2d(0, 0));
    moved.Grow(1);
    EXPECT_EQ(moved.GetMin(), Vector2d(-1, -1));
    // The argument holds margins, not a region: its minimum is subtracted and its maximum added.
    // From (-1, -1) and (3, 2) this gives (-2, -1) and (3, 4), although the argument itself is
    // inverted in x.
    moved.Grow(Box<2, double>(Vector2d(1, 0), Vector2d(0, 2)));
    EXPECT_EQ(moved.GetMin(), Vector2d(-2, -1));
    EXPECT_EQ(moved.GetMax(), Vector2d(3, 4));
}

TEST(BoxTest, TransformBoxBoundsTheMappedCorners)
{
    // Emptiness needs its own treatment. Bounding the mapped corners of the canonical empty box
    // would yield a huge box that is not empty.
    EXPECT_TRUE(TransformBox(Matrix<3, 4, float>::Identity(), Box<3, float>::Empty()).IsEmpty());
    // A box of zero size is still a valid box and must survive the transform.
    EXPECT_EQ(
        TransformBox(Matrix<3, 4, float>::Identity(), Box<3, float>(Vector3f(4, 5, 6), Vector3f(4, 5, 6))).GetMin(),
        Vector3f(4, 5, 6));

    // A quarter turn about z: x maps to y and y to -x, so the y range [0, 2] becomes the x range
    // [-2, 0].
    Matrix<3, 4, double> rotation = Matrix<3, 4, double>::Identity();
    rotation.SetColumn(0, Vector3d(0, 1, 0));
    rotation.SetColumn(1, Vector3d(-1, 0, 0));
    const Box<3, double> rotated = TransformBox(rotation, Box<3, double>(Vector3d(0, 0, 0), Vector3d(1, 2, 3)));
    EXPECT_EQ(rotated.GetMin(), Vector3d(-2, 0, 0));
    EXPECT_EQ(rotated.GetMax(), Vector3d(0, 1, 3));

    // Arvo's method in double as an independent oracle.
    std::mt19937 random(31);
    std::uniform_real_distribution<double> element(-2.0, 2.0);
    for (int i = 0; i < 200; ++i)
    {
        Matrix<3, 4, double> m;
        for (double& e : m)
            e = element(random);
        const Vector3d a(element(random), element(random), element(random));
        // Adding absolute values keeps b at or above a on each axis, so the input box is never
        // inverted.
        const Vector3d b =
            a + Vector3d(std::abs(element(random)), std::abs(element(random)), std::abs(element(random)));
        const Box<3, double> result = TransformBox(m, Box<3, double>(a, b));
        for (int r = 0; r < 3; ++r)
        {
            // Both bounds start from the translation in column 3 and then take the smaller and the
            // larger product per column. An entry of -2 over [1, 3] adds -6 to lo and -2 to hi.
            double lo = m(r, 3), hi = m(r, 3);
            for (int c = 0; c < 3; ++c)
            {
                const double e = m(r, c) * a[c], f = m(r, c) * b[c];
                lo += std::min(e, f);
                hi += std::max(e, f);
            }
            // The oracle sums in its own order, so the results may differ in the last bits.
            ASSERT_NEAR(result.GetMin()[r], lo, 1e-12) << i;
            ASSERT_NEAR(result.GetMax()[r], hi, 1e-12) << i;
        }
    }
}

class BoxIntersectionTest : public ::testing::Test
{
protected:
    const Box<3, float> cube_{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    AssertionCapture assertions_;
};

TEST_F(BoxIntersectionTest, ContainmentAndOverlap)
{
    // The box is closed: points on its faces, edges and corners belong to it.
    for (const Vector3f& p : {Vector3f(0.5f, 0.5f, 1), Vector3f(1, 0.5f, 1), Vector3f(1, 1, 1), Vector3f(0, 0, 0)})
        EXPECT_TRUE(cube_.Contains(p));
    EXPECT_FALSE(cube_.Contains(Vector3f(1.0001f, 0.5f, 0.5f)));
    const Box<2, float> unit(Vector2f(0, 0), Vector2f(1, 1));
    // Sharing the edge x = 1 is enough for an overlap.
    EXPECT_TRUE(unit.Overlaps(Box<2, float>(Vector2f(1, 0), Vector2f(2, 1))));
    EXPECT_FALSE(unit.Overlaps(Box<2, float>(Vector2f(0, 3), Vector2f(1, 4))));
    // An inverted box whose corners lie inside counts as contained.
    EXPECT_TRUE(unit.Contains(Box<2, float>(Vector2f(0.8f, 0.8f), Vector2f(0.2f, 0.2f))));
}

TEST_F(BoxIntersectionTest, RaysAgainstTheUnitCube)
{
    // intervalHit and intervalT belong to intersects over [0, f1], forwardHit and forwardT to
    // IntersectRayWithBox. From inside the cube, in the first row, the former gives the entry at
    // -0.5 behind the origin and the latter the exit at 0.5.
    const struct
    {
        Vector3f origin, direction;
        float f1;
        bool intervalHit;
        // Meaningful on a hit alone. An entry exactly at f1 is a miss, as the rows with f1 = 1 and
        // 1.0001 show.
        float intervalT;
        bool forwardHit;
        // Checked on misses too, where it is the nearest exit. In the fifth row x spans [1, 2] and
        // y spans [4, 8], which do not meet, and 2 is written.
        float forwardT;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0), 10, true, -0.5f, true, 0.5f},
        {Vector3f(-1, 0.5f, 0.5f), Vector3f(1, 0, 0), 10, true, 1, true, 1},
        {Vector3f(-1, 0.5f, 0.5f), Vector3f(1, 0, 0), 1, false, 0, true, 1},
        {Vector3f(-1, 0.5f, 0.5f), Vector3f(1, 0, 0), 1.0001f, true, 1, true, 1},
        {Vector3f(-1, -1, 0.5f), Vector3f(1, 0.25f, 0), 10, false, 0, false, 2},
        {Vector3f(2, 0.5f, 0.5f), Vector3f(1, 0, 0), 10, false, 0, false, -1},
    };
    for (const auto& c : cases)
    {
        const Ray<3, float> ray(c.origin, c.direction);
        // A marker value: on a miss intersects must leave the output untouched.
        float t = 42;
        const float f0 = 0;
        EXPECT_EQ(cube_.intersects(ray, f0, c.f1, &t), c.intervalHit) << c.origin << c.direction << c.f1;
        EXPECT_EQ(t, c.intervalHit ? c.intervalT : 42) << c.origin << c.direction;
        float forward = 42;
        EXPECT_EQ(IntersectRayWithBox(cube_, ray, &forward), c.forwardHit) << c.origin << c.direction;
        EXPECT_EQ(forward, c.forwardT) << c.origin << c.direction;
        EXPECT_EQ(IntersectRayWithBox(cube_, ray, nullptr), c.forwardHit);
    }
    // Rays parallel to some slabs are ordinary input and must not raise assertions.
    EXPECT_EQ(assertions_.GetCount(), 0);

    float t = 42;
    const float one = 1, zero = 0;
    // A reversed interval counts as misuse: it is reported, gives false and leaves t as it was.
    EXPECT_FALSE(cube_.intersects(Ray<3, float>(Vector3f(-1, 0.5f, 0.5f), Vector3f(1, 0, 0)), one, zero, &t));
    EXPECT_EQ(t, 42);
    EXPECT_TRUE(assertions_.HasFailure("f0 <= f1"));
    EXPECT_EQ(assertions_.GetFailures().at(0).function, "Talvor::Geometry::Box<3,float>::intersects");
}

TEST_F(BoxIntersectionTest, IntRaySlabsSaturate)
{
    const Box<2, int> box(Matrix<2, 1, int>(-2000000000, 0), Matrix<2, 1, int>(2000000000, 10));
    // The ray is parallel to x, where int division by zero would be undefined, and starts inside
    // that slab, so y alone decides: it enters at (0 + 5) / 1 = 5.
    const Ray<2, int> ray(Matrix<2, 1, int>(0, -5), Matrix<2, 1, int>(0, 1));
    int t = 0;
    const int f0 = -2147483647, f1 = 2147483647;
    EXPECT_TRUE(box.intersects(ray, f0, f1, &t));
    EXPECT_EQ(t, 5);
    // Here y is the parallel axis and 20 lies outside [0, 10], so no parameter can hit.
    const Ray<2, int> sideways(Matrix<2, 1, int>(0, 20), Matrix<2, 1, int>(1, 0));
    EXPECT_FALSE(box.intersects(sideways, f0, f1, &t));
}

TEST_F(BoxIntersectionTest, OutcodesSegmentsAndTriangles)
{
    const Box<2, float> unit(Vector2f(0, 0), Vector2f(1, 1));
    // Two bits are set, one for each axis the point is outside on. The opposite sides below give
    // 6, which shares no bit with 9.
    EXPECT_EQ(unit.GetOutcode(Vector2f(-1, 5)), 9);
    EXPECT_EQ(unit.GetOutcode(Vector2f(2, -3)), 6);
    EXPECT_EQ(unit.GetOutcode(Vector2f(1, 1)), 0);
    // NaN is neither below the minimum nor above the maximum, so it sets no bit.
    EXPECT_EQ(unit.GetOutcode(Vector2f(std::numeric_limits<float>::quiet_NaN(), 0.5f)), 0);
    // Both ends lie above the box, and a shared outside direction rules the segment out.
    EXPECT_FALSE(unit.MayIntersectSegment(Vector2f(-1, 5), Vector2f(2, 5)));
    // True means only that the segment cannot be ruled out. This one passes x = 0 at y = 1.9 and
    // misses the box, but its ends are not outside on a common side.
    EXPECT_TRUE(unit.MayIntersectSegment(Vector2f(-1, 0.9f), Vector2f(0.1f, 2)));

    using B2 = Box<2, float>;
    const Vector2f a(0, 0), b(1, 0), c(0, 1);
    EXPECT_TRUE(B2::IsPointInTriangle(Vector2f(0.3f, 0.3f), a, b, c));
    // The winding of the corners must not matter.
    EXPECT_TRUE(B2::IsPointInTriangle(Vector2f(0.3f, 0.3f), a, c, b));
    EXPECT_FALSE(B2::IsPointInTriangle(a, a, b, c));
    // The border is treated unevenly: this point on the bottom edge is outside, while the one on
    // the left edge is inside.
    EXPECT_FALSE(B2::IsPointInTriangle(Vector2f(0.5f, 0), a, b, c));
    EXPECT_TRUE(B2::IsPointInTriangle(Vector2f(0, 0.5f), a, b, c));
    EXPECT_FALSE(B2::IsPointInTriangle(Vector2f(0.6f, 0.6f), a, b, c));
    using P2 = Matrix<2, 1, int>;
    using IntBox = Box<2, int>;
    EXPECT_TRUE(IntBox::IsPointInTriangle(P2(1, 1), P2(0, 0), P2(2000000000, 0), P2(0, 2000000000)));
    // Corners spread over the whole int range: the products pass 2^63 and must not wrap.
    const int m = 2147483647;
    // The long edge is the line x + y = 0. The first two points have the sum -2 and lie just
    // inside it.
    for (const P2& p : {P2(-m + 1, m - 3), P2(m - 3, -m + 1), P2(-m + 1, -m + 1)})
        EXPECT_TRUE(IntBox::IsPointInTriangle(p, P2(-m, -m), P2(m, -m), P2(-m, m))) << p;
    EXPECT_FALSE(IntBox::IsPointInTriangle(P2(m, m), P2(-m, -m), P2(m, -m), P2(-m, m)));
    // The sum is 2, so the point lies just beyond the long edge.
    EXPECT_FALSE(IntBox::IsPointInTriangle(P2(1, 1), P2(-m, -m), P2(m, -m), P2(-m, m)));

    // The triangle encloses the box: no corner of it is inside and no edge crosses, so only
    // testing a box point against the triangle finds this.
    EXPECT_TRUE(unit.IntersectsTriangle(Vector2f(-5, -5), Vector2f(10, -5), Vector2f(-5, 10)));
    EXPECT_TRUE(unit.IntersectsTriangle(Vector2f(1, 0.5f), Vector2f(3, 0.5f), Vector2f(3, 3)));
    EXPECT_FALSE(unit.IntersectsTriangle(Vector2f(-3, 0), Vector2f(-2, 1), Vector2f(-3, 1)));
    // Three dimensions: the vertex step looks at z, the other steps at the x-y projection.
    EXPECT_TRUE(cube_.IntersectsTriangle(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(5, 5, 5), Vector3f(6, 5, 5)));
}

TEST_F(BoxIntersectionTest, PointInTriangleMatchesBarycentricSigns)
{
    std::mt19937 random(37);
    std::uniform_real_distribution<double> element(-2.0, 2.0);
    for (int i = 0; i < 3000; ++i)
    {
        const Vector2d a(element(random), element(random)), b(element(random), element(random)),
            c(element(random), element(random)), p(element(random), element(random));
        // Twice the signed area. Dividing the weights by it cancels the winding, and nearly flat
        // triangles are skipped because their weights are unreliable.
        const double area = (b - a) % (c - a);
        if (std::abs(area) < 1e-3)
            continue;
        // The weights sum to 1 and are positive together exactly when p is inside. For corners (0,
        // 0), (1, 0), (0, 1) and p = (0.25, 0.25) they are 0.5, 0.25 and 0.25.
        const double w0 = ((b - p) % (c - p)) / area, w1 = ((c - p) % (a - p)) / area, w2 = ((a - p) % (b - p)) / area;
        // A weight near zero puts p on an edge line, where the uneven border rule and rounding
        // decide.
        if (std::min({std::abs(w0), std::abs(w1), std::abs(w2)}) < 1e-9)
            continue;
        ASSERT_EQ((Box<2, double>::IsPointInTriangle(p, a, b, c)), w0 > 0 && w1 > 0 && w2 > 0) << i;
    }
}

} // namespace
} // namespace Talvor::Geometry
