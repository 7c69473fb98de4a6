/*
 * Pins down the numeric behaviour of the matrix, vector and scalar helpers: storage order, IEEE
 * edge cases, normalising, angles, frames, inverses and text output. Small cases compare exact
 * values, while random cases use fixed seeds and compare against an independent calculation in
 * higher precision or by another formula. Frames built by LookAt also serve as input to the
 * inverse tests. The frame tests capture assertions, so they can count reported failures and go on
 * to check the value returned after one.
 */
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/ScalarUtilities.h"
#include "Geometry/Native/VectorUtilities.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <type_traits>

namespace Talvor::Geometry
{
namespace
{

using Testing::AssertionCapture;

// These layout guarantees let a matrix be copied as raw bytes and read as a packed run of
// elements, with no padding or hidden members.
static_assert(std::is_trivially_copyable_v<Matrix<3, 4, float>>);
static_assert(std::is_standard_layout_v<Matrix<3, 1, double>>);
static_assert(sizeof(Matrix<3, 4, float>) == 12 * sizeof(float));
static_assert(sizeof(Matrix<2, 1, int>) == 2 * sizeof(int));

// Tells -0 from +0, which == cannot do because the two compare equal.
bool SignBit(float x)
{
    return std::signbit(x);
}

TEST(MatrixTest, ElementsAreStoredColumnByColumn)
{
    Matrix<3, 4, float> m = Matrix<3, 4, float>::Zero();
    m(1, 2) = 5.0f;
    // Element (row, column) sits at column * 3 + row, so (1, 2) is at index 7.
    EXPECT_EQ(m[2 * 3 + 1], 5.0f);
    EXPECT_EQ(m.Column(2), Vector3f(0.0f, 5.0f, 0.0f));
    const Matrix<3, 4, double> identity = Matrix<3, 4, double>::Identity();
    EXPECT_EQ(identity.Column(0), Vector3d(1, 0, 0));
    EXPECT_EQ(identity.Column(2), Vector3d(0, 0, 1));
    // A 3x4 identity has ones only in its first three columns; the fourth, which acts as the
    // translation, is zero.
    EXPECT_EQ(identity.Column(3), Vector3d(0, 0, 0));
}

TEST(MatrixTest, ArithmeticFollowsIeeeElementByElement)
{
    const Vector3f negated = -Vector3f(0.0f, 1.0f, 2.0f);
    // Negating 0 must flip its sign bit, which subtracting from zero would not do. The equality
    // below would pass for either zero, so the bit is tested separately.
    EXPECT_TRUE(SignBit(negated[0]));
    EXPECT_EQ(negated, Vector3f(-0.0f, -1.0f, -2.0f));

    const Vector3f divided = Vector3f(1.0f, 2.0f, 3.0f) / 0.0f;
    for (float e : divided)
        EXPECT_EQ(e, std::numeric_limits<float>::infinity());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f withNan(1.0f, nan, 3.0f);
    // NaN is unequal to itself, so one NaN element makes the whole vector unequal to itself, and
    // != must agree with that.
    EXPECT_FALSE(withNan == withNan);
    EXPECT_TRUE(withNan != withNan);

    // Int quotients truncate toward zero; the division is per element.
    EXPECT_EQ((Matrix<2, 1, int>(-7, 7) / 2), (Matrix<2, 1, int>(-3, 3)));
    // Division, not multiplication by the reciprocal: 1/3 * 3 would round differently for 0.3f.
    EXPECT_EQ((Vector3f(0.3f, 1.0f, 7.0f) / 3.0f)[0], 0.3f / 3.0f);

    EXPECT_EQ(ElementProduct(Vector3d(1, 2, 3), Vector3d(4, 5, 6)), Vector3d(4, 10, 18));
    EXPECT_EQ(Cross(Vector3d(1, 0, 0), Vector3d(0, 1, 0)), Vector3d(0, 0, 1));
    // For 2D vectors % is the scalar cross product: 1 * 4 - 2 * 3 = -2.
    EXPECT_EQ(Vector2d(1, 2) % Vector2d(3, 4), -2.0);

    Matrix<3, 4, double> m = Matrix<3, 4, double>::Identity();
    m.SetColumn(0, Vector3d(0, 1, 0));
    m.SetColumn(1, Vector3d(-1, 0, 0));
    m.SetColumn(3, Vector3d(10, 20, 30));
    // The first three columns weighted by 1, 2 and 3 give (-2, 1, 3), and adding the translation
    // (10, 20, 30) gives (8, 21, 33). TransformDirection and LinearPart leave the translation out.
    EXPECT_EQ(m * Vector3d(1, 2, 3), Vector3d(8, 21, 33));
    EXPECT_EQ(TransformDirection(m, Vector3d(1, 2, 3)), Vector3d(-2, 1, 3));
    EXPECT_EQ(LinearPart(m) * Vector3d(1, 2, 3), Vector3d(-2, 1, 3));
}

TEST(MatrixTest, FloatLengthTakesTheRootInDouble)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> element(-1000.0f, 1000.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3f v(element(random), element(random), element(random));
        // The sum is built in float and in x, y, z order because the comparison is exact; another
        // order could round differently. Only the root is taken in double.
        float sum = v[0] * v[0];
        sum += v[1] * v[1];
        sum += v[2] * v[2];
        ASSERT_EQ(Length(v), static_cast<float>(std::sqrt(static_cast<double>(sum)))) << i;
    }
}

template <typename T>
class NormalizeTest : public ::testing::Test
{
};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(NormalizeTest, FloatTypes);

TYPED_TEST(NormalizeTest, DegenerateLengthsGiveTheXAxisAndNanStays)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    using V2 = Matrix<2, 1, T>;
    const T inf = std::numeric_limits<T>::infinity();
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // The largest finite value overflows to infinity when squared, so a vector of finite elements
    // can still have an infinite length.
    const T huge = std::numeric_limits<T>::max();

    // Vector3Normalize changes its argument in place, so the loop takes a copy of each element.
    // Vector2Normalize leaves its argument alone and returns the result, so a const reference is
    // enough there.
    for (V3 v : {V3(0, 0, 0), V3(inf, 0, 0), V3(0, -inf, 2), V3(huge, huge, 0)})
        EXPECT_EQ(Vector3Normalize(v), V3(1, 0, 0));
    for (const V2& v : {V2(0, 0), V2(0, inf)})
        EXPECT_EQ(Vector2Normalize(v), V2(1, 0));
    V3 withNan(1, nan, 0);
    EXPECT_TRUE(IsNaN(Vector3Normalize(withNan)[0]));
    // The element read here was 1, not NaN: a NaN anywhere makes the length NaN and so spreads to
    // the other elements.
    EXPECT_TRUE(IsNaN(Vector2Normalize(V2(nan, 1))[1]));

    const V2 original(3, 4);
    // The expected value multiplies by the reciprocal, unlike operator/, and the exact comparison
    // depends on that. In double, 3 * (1 / 5) is 0.6000000000000001 while 3 / 5 is 0.6.
    EXPECT_EQ(Vector2Normalize(original), V2(T(3) * (T(1) / T(5)), T(4) * (T(1) / T(5))));
    EXPECT_EQ(original, V2(3, 4));
}

TYPED_TEST(NormalizeTest, NormalisedVectorsMatchADoubleOracle)
{
    using T = TypeParam;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> element(-50.0, 50.0);
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3d d(element(random), element(random), element(random));
        Matrix<3, 1, T> v = d.Cast<T>();
        Vector3Normalize(v);
        // The oracle starts from the input after rounding to T, so the error of the cast itself is
        // not charged to the normalisation.
        const Vector3d w = d.Cast<T>().template Cast<double>();
        const long double length =
            std::sqrt((long double)w[0] * w[0] + (long double)w[1] * w[1] + (long double)w[2] * w[2]);
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(static_cast<double>(v[k]), static_cast<double>(w[k] / length),
                        4 * std::numeric_limits<T>::epsilon())
                << i;
    }
}

TYPED_TEST(NormalizeTest, AnglesAreClampedAndSigned)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    const T pi = std::numbers::pi_v<T>;
    // A zero vector has no direction, and its angle to any other vector is defined here as 0
    // rather than NaN.
    EXPECT_EQ(AngleBetween(V3(0, 0, 0), V3(1, 2, 3)), T(0));
    EXPECT_EQ(AngleBetween(V3(1, 0, 0), V3(-1, 0, 0)), std::acos(T(-1)));
    // In float the cosine of this vector with its double rounds above 1; it must give 0, not NaN.
    const V3 skew(T(0.155288339f), T(0.99905014f), T(0.309309244f));
    EXPECT_EQ(AngleBetween(skew, skew * T(2)), T(0));

    // The sign is opposite to the right-hand rule: turning from x to y about +z gives -pi/2, and
    // reversing the axis reverses the sign.
    EXPECT_NEAR(SignedAngleAboutAxis(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)), -pi / 2, 1e-6);
    EXPECT_NEAR(SignedAngleAboutAxis(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, -1)), pi / 2, 1e-6);
    const T parallel = SignedAngleAboutAxis(V3(1, 0, 0), V3(2, 0, 0), V3(0, 0, 1));
    EXPECT_EQ(parallel, T(0));
    // The equality above accepts -0 as well, so the sign bit is checked to make sure that parallel
    // vectors give +0.
    EXPECT_FALSE(std::signbit(parallel));

    // The comparison is strict: the dot product 1 is below 1.5 but not below 1.
    EXPECT_TRUE(IsDotBelow(V3(1, 0, 0), V3(1, 0, 0), T(1.5)));
    EXPECT_FALSE(IsDotBelow(V3(1, 0, 0), V3(1, 0, 0), T(1)));
}

TEST(MatrixTest, AngleBetweenMatchesAnAtan2Oracle)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> element(-10.0, 10.0);
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3d a(element(random), element(random), element(random));
        const Vector3d b(element(random), element(random), element(random));
        // atan2 of the cross length and the dot product stays accurate near 0 and pi, where an arc
        // cosine loses digits. That loss is why the tolerances are much wider than rounding error,
        // above all in float.
        const double oracle = std::atan2(Length(Cross(a, b)), Dot(a, b));
        ASSERT_NEAR(AngleBetween(a, b), oracle, 1e-6) << i;
        ASSERT_NEAR(AngleBetween(a.Cast<float>(), b.Cast<float>()), oracle, 2e-3) << i;
    }
}

// Only an axis whose elements are all zero is replaced, by the unit axis of the same index, and -0
// counts as zero. The 1e-30 column must survive although its square underflows to 0 in float, so a
// test on squared length would be wrong. The translation column may be zero and stays so.
TEST(MatrixTest, RepairZeroColumnsRestoresOnlyAllZeroAxes)
{
    Matrix<3, 4, float> m = Matrix<3, 4, float>::Zero();
    m.SetColumn(0, Vector3f(2.0f, 0.0f, 0.0f));
    m.SetColumn(1, Vector3f(0.0f, -0.0f, 0.0f));
    m.SetColumn(2, Vector3f(0.0f, 0.0f, 1e-30f));
    RepairZeroColumns(m);
    EXPECT_EQ(m.Column(0), Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(m.Column(1), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m.Column(2), Vector3f(0.0f, 0.0f, 1e-30f));
    EXPECT_EQ(m.Column(3), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST(MatrixTest, SumsAndMeans)
{
    const std::vector<Vector3d> points = {Vector3d(1, 2, 3), Vector3d(3, 2, 1), Vector3d(2, 2, 8)};
    EXPECT_EQ(SumVectors(points), Vector3d(6, 6, 12));
    // The second argument is the starting value of the sum, so each element comes out one higher
    // than above.
    EXPECT_EQ(SumVectors(Span<const Vector3d>(points), Vector3d(1, 1, 1)), Vector3d(7, 7, 13));
    // The centroid is the plain mean of the corners: (6, 6, 12) / 3 = (2, 2, 4).
    EXPECT_EQ(PolygonCentroid(Span<const Vector3d>(points)), Vector3d(2, 2, 4));
    // The first weight is what the other two leave over, 1 - 0.25 - 0.5 = 0.25, so the weights sum
    // to 1.
    EXPECT_EQ(TriangleWeights(Vector2f(0.25f, 0.5f)), Vector3f(0.25f, 0.25f, 0.5f));
}

TEST(MatrixTest, ScalarUtilities)
{
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
    EXPECT_TRUE(IsNaN(Clamp(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f)));
    EXPECT_EQ(GetFraction<double>(1, 4), 0.25);
    // A single sample has no interval to divide by, so the parameter is 0 whatever the index. With
    // five samples, index 2 gives 2 / 4 = 0.5.
    EXPECT_EQ(SampleParameter<float>(3, 1), 0.0f);
    EXPECT_EQ(SampleParameter<float>(2, 5), 0.5f);
    // The first argument is the count and the second the starting value; a zero or negative count
    // gives an empty sequence.
    EXPECT_EQ(MakeIntSequence(4, 10), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_TRUE(MakeIntSequence(0, 3).empty());
    EXPECT_TRUE(MakeIntSequence(-2, 3).empty());
    EXPECT_TRUE(IsInRange(1.0f, 1.0f, 2.0f));
    EXPECT_FALSE(IsInRange(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0));
}

TEST(MatrixTest, TextOutput)
{
    const std::vector<Vector3f> five = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9), Vector3f(0, 0, 0),
                                        Vector3f(1.5f, 0, 0)};
    // A count of -1 or one past the size prints the whole list, with the separator after the last
    // entry too. A smaller positive count ends with "...", a count of 0 prints nothing at all, and
    // a '\0' separator comes out as a space.
    const struct
    {
        int count;
        char separator;
        const char* expected;
    } cases[] = {
        {-1, ',', "[ 1 2 3 ],[ 4 5 6 ],[ 7 8 9 ],[ 0 0 0 ],[ 1.5 0 0 ],"},
        {2, ',', "[ 1 2 3 ],[ 4 5 6 ],..."},
        {1, '\0', "[ 1 2 3 ] ..."},
        {9, '|', "[ 1 2 3 ]|[ 4 5 6 ]|[ 7 8 9 ]|[ 0 0 0 ]|[ 1.5 0 0 ]|"},
        {0, ',', ""},
    };
    for (const auto& c : cases)
    {
        std::ostringstream stream;
        PrintVectors(stream, five, c.count, c.separator);
        EXPECT_EQ(stream.str(), c.expected) << c.count;
    }
    std::ostringstream single;
    single << Vector3d(1, 2, 3);
    EXPECT_EQ(single.str(), "[ 1 2 3 ]");
}

// Each test gets a new fixture object and so its own assertion capture. The member is reached
// through this-> because the base class depends on the type parameter.
template <typename T>
class FrameTest : public ::testing::Test
{
protected:
    AssertionCapture assertions_;
};
TYPED_TEST_SUITE(FrameTest, FloatTypes);

TYPED_TEST(FrameTest, LookAtBuildsAxisFramesAndFallsBackForAParallelOrZeroUp)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    const Matrix<3, 4, T> frame = Matrix<3, 4, T>::LookAt(V3(1, 2, 3), V3(0, 0, 1), V3(0, 1, 0));
    EXPECT_EQ(frame.Column(0), V3(1, 0, 0));
    EXPECT_EQ(frame.Column(1), V3(0, 1, 0));
    EXPECT_EQ(frame.Column(2), V3(0, 0, 1));
    EXPECT_EQ(frame.Column(3), V3(1, 2, 3));

    // The up vector is parallel to the direction, so their cross product gives no x axis. The
    // fallback is a perpendicular of the direction, here (-1, 0, 0), the same axis that
    // PerpendicularAxis returns for (0, 2, 0).
    EXPECT_EQ((Matrix<3, 4, T>::LookAt(V3(0, 0, 0), V3(0, 1, 0), V3(0, 2, 0)).Column(0)), V3(-1, 0, 0));
    for (const V3& up : {V3(0, 0, 5), V3(0, 0, 0)})
    {
        const Matrix<3, 4, T> parallel = Matrix<3, 4, T>::LookAt(V3(0, 0, 0), V3(0, 0, 1), up);
        EXPECT_EQ(parallel.Column(0), V3(1, 0, 0));
        EXPECT_EQ(parallel.Column(1), V3(0, 1, 0));
    }
    EXPECT_EQ(this->assertions_.GetCount(), 0);
}

TYPED_TEST(FrameTest, LookAtReportsANonUnitDirectionAndReturnsTheIdentity)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    const Matrix<3, 4, T> frame = Matrix<3, 4, T>::LookAt(V3(1, 2, 3), V3(0, 0, 2), V3(0, 1, 0));
    EXPECT_EQ(frame, (Matrix<3, 4, T>::Identity()));
    ASSERT_EQ(this->assertions_.GetCount(), 1);
    const Testing::CapturedAssertion failure = this->assertions_.GetFailures().at(0);
    // The text holds the condition as written in the source, spaces included, so reformatting that
    // condition breaks this check.
    EXPECT_NE(failure.text.find("Talvor::NearEqual( directionLengthSquared, T( 1 ), T( 1e-4 ) )"), std::string::npos);
    EXPECT_NE(failure.text.find("Vector [0, 0, 2] has length squared 4, which is not close enough to 1"),
              std::string::npos);
    EXPECT_EQ(failure.function, (std::is_same_v<T, float> ? "Talvor::Geometry::Matrix<3,4,float>::LookAt"
                                                          : "Talvor::Geometry::Matrix<3,4,double>::LookAt"));

    // The bound: 1 + 5e-5 passes, a little over 1 + 1e-4 fails.
    Matrix<3, 4, T>::LookAt(V3(0, 0, 0), V3(1, T(std::sqrt(5e-5)), 0), V3(0, 0, 1));
    EXPECT_EQ(this->assertions_.GetCount(), 1);
    // The square of 0.0101 is 0.00010201, just past the bound. The count then reads 2 because it
    // also includes the failure from the start of the test.
    EXPECT_EQ((Matrix<3, 4, T>::LookAt(V3(5, 5, 5), V3(1, T(0.0101), 0), V3(0, 0, 1))), (Matrix<3, 4, T>::Identity()));
    EXPECT_EQ(this->assertions_.GetCount(), 2);
}

TYPED_TEST(FrameTest, LookAtFramesAreOrthonormal)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> element(-1.0, 1.0);
    for (int i = 0; i < 500; ++i)
    {
        V3 d(T(element(random)), T(element(random)), T(element(random)));
        // LookAt accepts only directions of unit length; otherwise it would report a failure and
        // return the identity.
        Vector3Normalize(d);
        const V3 up(T(element(random)), T(element(random)), T(element(random)));
        const V3 origin(T(element(random)), T(element(random)), T(element(random)));
        const Matrix<3, 4, T> frame = Matrix<3, 4, T>::LookAt(origin, d, up);
        const V3 x = frame.Column(0);
        const V3 y = frame.Column(1);
        const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-12;
        ASSERT_NEAR(Dot(x, d), 0, tolerance) << i;
        ASSERT_NEAR(Length(x), 1, tolerance) << i;
        ASSERT_NEAR(Length(y), 1, tolerance) << i;
        // The cross product of x and y must equal the direction itself, which also rules out a
        // left-handed frame that the length and dot checks would let through.
        ASSERT_NEAR(Length(V3(Cross(x, y) - d)), 0, 4 * tolerance) << i;
        // Direction and origin are compared exactly because LookAt must store them unchanged,
        // without normalising again.
        ASSERT_EQ(frame.Column(2), d);
        ASSERT_EQ(frame.Column(3), origin);
    }
    EXPECT_EQ(this->assertions_.GetCount(), 0);
}

TEST(MatrixTest, PerpendicularAxis)
{
    EXPECT_EQ(PerpendicularAxis(Vector3d(0, 2, 0)), Vector3d(-1, 0, 0));
    // The x and y parts are tiny next to z, so the vector counts as parallel to z and the x axis
    // is returned rather than a direction built from those small values.
    EXPECT_EQ(PerpendicularAxis(Vector3d(0.0004, 0.0005, 1)), Vector3d(1, 0, 0));
}

// Builds a transform from its columns: the images of the three axes, then the translation.
template <typename T>
Matrix<3, 4, T> MakeTransform(const Matrix<3, 1, T>& x, const Matrix<3, 1, T>& y, const Matrix<3, 1, T>& z,
                              const Matrix<3, 1, T>& t)
{
    Matrix<3, 4, T> m;
    m.SetColumn(0, x);
    m.SetColumn(1, y);
    m.SetColumn(2, z);
    m.SetColumn(3, t);
    return m;
}

TYPED_TEST(FrameTest, InverseKeepsNearIdentitiesAndInvertsRotationsScalesAndFlatFrames)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    using M = Matrix<3, 4, T>;

    M nearIdentity = M::Identity();
    // An offset of 5e-7 is close enough to the identity for the matrix to come back unchanged, not
    // with the sign flipped. The 2e-6 offset below is inverted properly, so the cutoff lies
    // between the two.
    nearIdentity(1, 3) = T(5e-7);
    EXPECT_EQ(Inverse(nearIdentity), nearIdentity);
    M offIdentity = M::Identity();
    offIdentity(1, 3) = T(2e-6);
    EXPECT_EQ(Inverse(offIdentity).Column(3), V3(0, -T(2e-6), 0));

    const M rotation = MakeTransform(V3(0, 1, 0), V3(-1, 0, 0), V3(0, 0, 1), V3(1, 0, 0));
    // The inverse of a rotation is its transpose, and the new translation is minus the transpose
    // times the old one: (1, 0, 0) becomes (0, -1, 0), then (0, 1, 0).
    EXPECT_EQ(Inverse(rotation), (MakeTransform(V3(0, -1, 0), V3(1, 0, 0), V3(0, 0, 1), V3(0, 1, -0.0))));

    const M scaled = MakeTransform(V3(2, 0, 0), V3(0, 2, 0), V3(0, 0, 2), V3(0, 0, 0));
    EXPECT_EQ(Inverse(scaled, true, true).Column(0), V3(0.5, 0, 0));
    // With the second argument false the scale is not divided out: the axes are only transposed,
    // so the 2 stays where a true inverse has 0.5.
    EXPECT_EQ(Inverse(scaled, false, true).Column(0), V3(2, 0, 0));

    const M flat = MakeTransform(V3(1, 0, 0), V3(0, 0, 0), V3(0, 0, 1), V3(4, 5, 6));
    // A zero axis cannot be inverted, so the whole result is zero, including the translation.
    EXPECT_EQ(Inverse(flat), M::Zero());
}

TYPED_TEST(FrameTest, InverseOfShearedUnitAxesIsTheRealInverse)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    // Both x and y axes have length 1, but their dot product is about 0.707. A shortcut that
    // transposes whenever the axes have unit length would fail here.
    const T s = T(std::sqrt(0.5));
    const Matrix<3, 4, T> sheared = MakeTransform(V3(1, 0, 0), V3(s, s, 0), V3(0, 0, 1), V3(1, 2, 3));
    const Matrix<3, 4, T> inverse = Inverse(sheared);
    for (const V3& p : {V3(0, 0, 0), V3(1, 2, 3), V3(-4, 0.5, 2)})
    {
        const V3 back = inverse * (sheared * p);
        EXPECT_NEAR(Length(V3(back - p)), 0, 1e-5);
    }
}

// Inverts a 4x4 matrix by Gauss-Jordan elimination with partial pivoting in long double.
Matrix<4, 4, double> ReferenceInverse(const Matrix<4, 4, double>& m)
{
    // The left half starts as m and the right half as the identity. Row operations that turn the
    // left half into the identity turn the right half into the inverse, so m must be invertible.
    long double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? m(r, c) : (c - 4 == r ? 1 : 0);
    for (int c = 0; c < 4; ++c)
    {
        // Taking the largest remaining element of the column as pivot avoids dividing by a zero on
        // the diagonal and keeps rounding errors small.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        std::swap(a[c], a[pivot]);
        // The pivot is copied first because the loop overwrites a[c][c] with 1 and would then
        // divide the later elements by that. The factor f below is copied for the same reason.
        const long double p = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= p;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                const long double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    Matrix<4, 4, double> inverse;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inverse(r, c) = static_cast<double>(a[r][c + 4]);
    return inverse;
}

TEST(MatrixTest, GeneralInverseMatchesGaussJordan)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<double> element(-2.0, 2.0);
    for (int i = 0; i < 300; ++i)
    {
        Matrix<4, 4, double> m;
        for (double& e : m)
            e = element(random);
        const Matrix<4, 4, double> reference = ReferenceInverse(m);
        const Matrix<4, 4, double> inverse = Inverse(m);
        double largest = 0;
        for (double e : reference)
            largest = std::max(largest, std::abs(e));
        // Errors grow with the size of the inverse, so the tolerance scales with the square of its
        // largest element. A largest element of 10 allows 1e-7 in double.
        for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(inverse[k], reference[k], 1e-9 * std::max(1.0, largest * largest)) << i;
        const Matrix<4, 4, float> inverseFloat = Inverse(m.Cast<float>());
        // Matrices with a very large inverse are close to singular, and float has too few digits
        // for a useful comparison there.
        if (largest < 50)
        {
            for (int k = 0; k < 16; ++k)
                ASSERT_NEAR(inverseFloat[k], reference[k], 1e-2 * std::max(1.0, largest * largest)) << i;
        }
    }
}

TYPED_TEST(FrameTest, InverseComposesToTheIdentity)
{
    using T = TypeParam;
    using V3 = Matrix<3, 1, T>;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> element(-1.0, 1.0);
    const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-10;
    for (int i = 0; i < 300; ++i)
    {
        V3 z(T(element(random)), T(element(random)), T(element(random)));
        Vector3Normalize(z);
        const V3 t(T(3 * element(random)), T(3 * element(random)), T(3 * element(random)));
        const Matrix<3, 4, T> rigid = Matrix<3, 4, T>::LookAt(t, z, V3(T(element(random)), 1, 0));
        Matrix<3, 4, T> affine = rigid;
        // The first nine elements are the three axis columns, so this adds shear and scale of up
        // to 0.3 per element and leaves the translation as it was.
        for (int k = 0; k < 9; ++k)
            affine[k] += T(0.3 * element(random));
        // The list type is spelled out because rigid is const and affine is not, so their
        // addresses have different types and a bare braced list could not be deduced.
        for (const Matrix<3, 4, T>* m : std::initializer_list<const Matrix<3, 4, T>*>{&rigid, &affine})
        {
            // Expanding to 4x4 makes the product of two transforms an ordinary matrix product, so
            // the translation is checked together with the axes.
            const Matrix<4, 4, T> product = ExpandTo4x4(*m) * ExpandTo4x4(Inverse(*m));
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(product(r, c), r == c ? 1 : 0, tolerance * 10) << i;
        }
    }
    EXPECT_EQ(ReduceTo3x4(ExpandTo4x4(Matrix<3, 4, T>::Identity())), (Matrix<3, 4, T>::Identity()));
}

} // namespace
} // namespace Talvor::Geometry
