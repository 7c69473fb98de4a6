/*
 * Typed tests, for float and double, of plane helpers that rotate, reflect and bisect, and that
 * cross lines and rays with lines and hyperbolas. Cases worked by hand come first: plain lines,
 * the unit hyperbola, then the branch given by two foci and a distance difference c. A random test
 * then holds the hyperbola functions against the distance definition and against one another,
 * since their results describe the same crossings.
 */
#include "Geometry/Native/VoronoiOnMesh/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{
namespace
{

template <typename T>
class PlaneGeometryTest : public ::testing::Test
{
protected:
    using V = Matrix<2, 1, T>;
    using L = Line2<T>;

    static constexpr T Tolerance = std::is_same_v<T, float> ? T(1e-5) : T(1e-12);
    static constexpr T Infinity = std::numeric_limits<T>::infinity();

    static void ExpectNear(const V& actual, T x, T y)
    {
        EXPECT_NEAR(actual.x(), x, Tolerance) << "x of (" << actual.x() << ", " << actual.y() << ")";
        EXPECT_NEAR(actual.y(), y, Tolerance) << "y of (" << actual.x() << ", " << actual.y() << ")";
    }
};
using ScalarTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PlaneGeometryTest, ScalarTypes);

TYPED_TEST(PlaneGeometryTest, RotationsBisectorAndReflection)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    using L = typename TestFixture::L;

    // Neither vector has a usable direction: dividing by its length would give 0/0 or
    // infinity/infinity, which is NaN. Both must fall back to exactly the identity.
    EXPECT_TRUE(GetRotationFromXAxis(V(0, 0)) == (Matrix<2, 2, T>::Identity()));
    EXPECT_TRUE(GetRotationFromXAxis(V(std::numeric_limits<T>::infinity(), 1)) == (Matrix<2, 2, T>::Identity()));
    // (3, 4) has length 5, so the first column is (3/5, 4/5) and the second is that column turned
    // a quarter counterclockwise. The opposite rotation takes (3, 4) to (5, 0), keeping its
    // length.
    const Matrix<2, 2, T> r = GetRotationFromXAxis(V(3, 4));
    TestFixture::ExpectNear(r.Column(0), T(0.6), T(0.8));
    TestFixture::ExpectNear(r.Column(1), T(-0.8), T(0.6));
    TestFixture::ExpectNear(GetRotationToXAxis(V(3, 4)) * V(3, 4), T(5), T(0));

    const L bisector = GetPerpendicularBisector(V(0, 0), V(2, 0));
    EXPECT_TRUE(bisector.origin == V(1, 0));
    EXPECT_TRUE(bisector.direction == V(0, 2));

    TestFixture::ExpectNear(ReflectPoint(L{V(0, 0), V(1, 0)}, V(1, 1)), T(1), T(-1));
    TestFixture::ExpectNear(ReflectPoint(L{V(0, 2), V(0, 1)}, V(-1, 5)), T(1), T(5));
}

TYPED_TEST(PlaneGeometryTest, LineAndRayCrossings)
{
    using V = typename TestFixture::V;
    using L = typename TestFixture::L;

    // Parallel lines yield no point, whether they lie apart or, as in the second check, are one
    // line run backwards.
    EXPECT_FALSE(IntersectLines(L{V(0, 0), V(1, 1)}, L{V(0, 1), V(2, 2)}));
    EXPECT_FALSE(IntersectLines(L{V(0, 0), V(1, 1)}, L{V(3, 3), V(-1, -1)}));
    const auto crossing = IntersectLines(L{V(0, 0), V(1, 1)}, L{V(0, 4), V(1, -1)});
    ASSERT_TRUE(crossing);
    TestFixture::ExpectNear(*crossing, 2, 2);

    // The parameter is dot(X - origin, direction): it scales with |direction|^2.
    const L ray{V(0, 0), V(2, 0)};
    // The crossing (4, 0) gives 4 * 2 = 8, and the next one, at (1, 0), gives 2. A crossing at the
    // ray's own origin counts, with parameter 0, while one behind it and a parallel line give
    // nothing.
    EXPECT_EQ(IntersectRayWithLine(ray, L{V(4, -1), V(0, 1)}), 8);
    EXPECT_EQ(IntersectRayWithLine(ray, L{V(0, -1), V(1, 1)}), 2);
    EXPECT_EQ(IntersectRayWithLine(ray, L{V(0, -1), V(0, 1)}), 0);
    EXPECT_FALSE(IntersectRayWithLine(ray, L{V(-4, -1), V(0, 1)}));
    EXPECT_FALSE(IntersectRayWithLine(ray, L{V(0, 1), V(1, 0)}));
}

TYPED_TEST(PlaneGeometryTest, UnitHyperbolaCrossings)
{
    using V = typename TestFixture::V;
    using L = typename TestFixture::L;

    const auto axis = IntersectLineWithUnitHyperbola(L{V(0, 0), V(1, 0)});
    ASSERT_TRUE(axis);
    TestFixture::ExpectNear(axis->first, 1, 0);
    ASSERT_TRUE(axis->second);
    TestFixture::ExpectNear(*axis->second, -1, 0);

    // Parallel to the asymptote y = x: a single crossing.
    const auto asymptote = IntersectLineWithUnitHyperbola(L{V(0, 0.5), V(1, 1)});
    ASSERT_TRUE(asymptote);
    // Putting (t, 0.5 + t) into x^2 - y^2 = 1 cancels t^2 and leaves -0.25 - t = 1, so t = -1.25.
    // The asymptote itself leaves 0 = 1.
    TestFixture::ExpectNear(asymptote->first, -1.25, -0.75);
    EXPECT_FALSE(asymptote->second);
    EXPECT_FALSE(IntersectLineWithUnitHyperbola(L{V(0, 0), V(1, 1)}));

    // The y axis misses; the tangent x = 1 touches twice at the same point.
    EXPECT_FALSE(IntersectLineWithUnitHyperbola(L{V(0, 0), V(0, 1)}));
    const auto tangent = IntersectLineWithUnitHyperbola(L{V(1, 3), V(0, -2)});
    ASSERT_TRUE(tangent);
    ASSERT_TRUE(tangent->second);
    TestFixture::ExpectNear(tangent->first, 1, 0);
    TestFixture::ExpectNear(*tangent->second, 1, 0);
}

TYPED_TEST(PlaneGeometryTest, HyperbolaBranchOfTwoFoci)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    using L = typename TestFixture::L;
    const V focus1(-1, 0);
    const V focus2(1, 0);
    const L axis{V(0, 0), V(1, 0)};

    // c = 1 puts the vertices at x = 0.5 and -0.5. The foci are centred on the origin along the x
    // axis, so the hyperbola's own frame and the caller's coincide here.
    const auto both = IntersectLineWithHyperbola(axis, focus1, focus2, T(1));
    ASSERT_TRUE(both);
    ASSERT_TRUE(both->second);
    TestFixture::ExpectNear(both->first, 0.5, 0);
    TestFixture::ExpectNear(*both->second, -0.5, 0);

    // The branch is the one around focus2: at (0.5, 0) the distances are 1.5 and 0.5, a difference
    // of +1, while (-0.5, 0) gives -1 and drops out.
    const auto branch = IntersectLineWithHyperbolaBranch(axis, focus1, focus2, T(1));
    ASSERT_TRUE(branch);
    TestFixture::ExpectNear(branch->first, 0.5, 0);
    EXPECT_FALSE(branch->second);

    EXPECT_EQ(IntersectRayWithHyperbolaBranch(axis, focus1, focus2, T(1)), T(0.5));
    // Beyond x = 0.5 the line stays on focus2's side, so the interval is open-ended. Reversing the
    // direction turns the same stretch into -infinity to -0.5: unlike the ray, the interval takes
    // in parameters behind the origin.
    const auto ahead = GetHyperbolaBranchInterval(axis, focus1, focus2, T(1));
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->low, T(0.5));
    EXPECT_EQ(ahead->high, TestFixture::Infinity);
    const auto behind = GetHyperbolaBranchInterval(L{V(0, 0), V(-1, 0)}, focus1, focus2, T(1));
    ASSERT_TRUE(behind);
    EXPECT_EQ(behind->low, -TestFixture::Infinity);
    EXPECT_EQ(behind->high, T(-0.5));
    // Heading away from the branch: nothing ahead of the origin.
    EXPECT_FALSE(IntersectRayWithHyperbolaBranch(L{V(0, 0), V(-1, 0)}, focus1, focus2, T(1)));
    // A vertical line through the foci' side crosses the branch twice; the stretch between is inside.
    const auto vertical = GetHyperbolaBranchInterval(L{V(1, -5), V(0, 1)}, focus1, focus2, T(1));
    ASSERT_TRUE(vertical);
    // At x = 1 the hyperbola x^2 / 0.25 - y^2 / 0.75 = 1 gives y = 1.5 and -1.5, which are
    // parameters 6.5 and 3.5 from y = -5. They sum to 10, with low below the midpoint 5.
    EXPECT_NEAR(vertical->low + vertical->high, T(10), T(1e-4));
    EXPECT_LT(vertical->low, T(5));

    TestFixture::ExpectNear(GetHyperbolaTangent(V(0.5, 0), focus1, focus2, T(1)), 0, 2);

    // No hyperbola when c reaches the focal distance.
    EXPECT_FALSE(IntersectLineWithHyperbola(axis, focus1, focus2, T(2)));
    EXPECT_FALSE(IntersectLineWithHyperbolaBranch(axis, focus1, focus2, T(2)));
    EXPECT_FALSE(IntersectRayWithHyperbolaBranch(axis, focus1, focus2, T(2)));
    EXPECT_FALSE(GetHyperbolaBranchInterval(axis, focus1, focus2, T(2)));
    // With c equal to the distance between the foci the branch flattens onto the axis beyond
    // focus2, so the tangent is focus2 - focus1 instead of the upright (0, 2) above.
    EXPECT_TRUE(GetHyperbolaTangent(V(0.5, 0), focus1, focus2, T(2)) == V(2, 0));
}

// Random foci, differences and lines: every point found lies on the line and on the hyperbola, the
// branch keeps exactly the points with |X - f1| - |X - f2| = c, ray parameters agree with dot(X - o, d),
// and the branch interval is exactly where focus2 plus c is nearer.
TYPED_TEST(PlaneGeometryTest, RandomLinesAgainstTheDefinition)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    using L = typename TestFixture::L;
    const T relative = std::is_same_v<T, float> ? T(2e-3) : T(1e-8);
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    int crossed = 0;
    for (int trial = 0; trial < 2000; ++trial)
    {
        const V focus1(T(coordinate(random)), T(coordinate(random)));
        const V focus2(T(coordinate(random)), T(coordinate(random)));
        const T focal = Length(V(focus2 - focus1));
        if (focal < T(0.5))
            continue;
        // Between 5% and 95% of the focal distance, so the hyperbola exists and stays clear of its
        // limits: the bisector at c = 0 and the flattened branch at c = focal.
        const T c = focal * T(0.05 + 0.9 * unit(random));
        const double angle = 2 * std::numbers::pi * unit(random);
        const double speed = 0.5 + 1.5 * unit(random);
        const L line{V(T(coordinate(random)), T(coordinate(random))),
                     V(T(speed * std::cos(angle)), T(speed * std::sin(angle)))};

        // The hyperbola functions return points in a frame centred between the foci, with its x
        // axis from focus1 to focus2. Going back means rotating first and then shifting by the
        // middle; the other order would turn the shift as well.
        const Matrix<2, 2, T> fromFrame = GetRotationFromXAxis(V(focus2 - focus1));
        const V middle = (focus1 + focus2) * T(0.5);
        const auto toCaller = [&](const V& p) { return V(fromFrame * p + middle); };
        const auto difference = [&](const V& x) { return Length(V(x - focus1)) - Length(V(x - focus2)); };
        const auto scale = [&](const V& x) { return T(1) + Length(x) + focal; };
        const auto checkOnLine = [&](const V& x)
        {
            const T offLine = (x - line.origin) % line.direction / Length(line.direction);
            EXPECT_NEAR(offLine, T(0), relative * scale(x)) << "trial " << trial;
        };

        const auto all = IntersectLineWithHyperbola(line, focus1, focus2, c);
        std::vector<V> onBranch;
        if (all)
        {
            std::vector<V> points{toCaller(all->first)};
            if (all->second)
                points.push_back(toCaller(*all->second));
            for (const V& x : points)
            {
                checkOnLine(x);
                EXPECT_NEAR(std::abs(difference(x)), c, relative * scale(x)) << "trial " << trial;
                if (difference(x) > T(0))
                    onBranch.push_back(x);
            }
        }

        const auto branch = IntersectLineWithHyperbolaBranch(line, focus1, focus2, c);
        ASSERT_EQ(branch.has_value(), !onBranch.empty()) << "trial " << trial;
        if (!branch)
            continue;
        ++crossed;
        std::vector<T> parameters;
        for (const V* p : {&branch->first, branch->second ? &*branch->second : nullptr})
        {
            if (p == nullptr)
                continue;
            EXPECT_GE(p->x(), T(0));
            const V x = toCaller(*p);
            EXPECT_NEAR(difference(x), c, relative * scale(x)) << "trial " << trial;
            parameters.push_back(Dot(V(x - line.origin), line.direction));
        }
        ASSERT_EQ(parameters.size(), onBranch.size()) << "trial " << trial;

        std::optional<T> expectedRay;
        for (T t : parameters)
            if (t >= T(0) && (!expectedRay || t < *expectedRay))
                expectedRay = t;
        const auto ray = IntersectRayWithHyperbolaBranch(line, focus1, focus2, c);
        const T parameterScale = scale(line.origin) * Length(line.direction);
        // Near the origin rounding can put a crossing on either side, so a ray hit is demanded
        // only when the expected parameter clears this margin; otherwise a returned value merely
        // has to be non-negative.
        if (expectedRay && *expectedRay > relative * parameterScale)
        {
            ASSERT_TRUE(ray) << "trial " << trial;
            EXPECT_GE(*ray, T(0));
            EXPECT_NEAR(*ray, *expectedRay, relative * (parameterScale + std::abs(*expectedRay)));
        }
        else if (ray)
        {
            EXPECT_GE(*ray, T(0));
        }

        const auto interval = GetHyperbolaBranchInterval(line, focus1, focus2, c);
        ASSERT_TRUE(interval) << "trial " << trial;
        EXPECT_LE(interval->low, interval->high);
        const T direction2 = LengthSquared(line.direction);
        for (int s = -40; s <= 40; ++s)
        {
            // The factor direction2 turns steps of 0.75 directions into dot-product parameters and
            // is divided out again for the point: s = 4 gives origin + 3 * direction.
            const T t = T(s) * T(0.75) * direction2;
            const V x = line.origin + (t / direction2) * line.direction;
            const T beyond = difference(x) - c;
            // Close to the branch the sign of beyond is down to rounding, which matters most where
            // the line runs nearly along an asymptote.
            if (std::abs(beyond) < T(20) * relative * scale(x))
                continue;
            const bool inside = interval->low < t && t < interval->high;
            EXPECT_EQ(inside, beyond > T(0)) << "trial " << trial << ", t " << t;
        }
    }
    // Guards against a run in which the early continues skip so many trials that the checks above
    // prove little.
    EXPECT_GT(crossed, 300);
}

} // namespace
} // namespace Talvor::Geometry::VoronoiOnMesh
