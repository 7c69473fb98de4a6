/*
 * Checks the conversions between host types and the geometry library: rays, matrices, boxes and
 * surface frames, along with small vector helpers, the checked cast and the system unit scale. The
 * matrix tests rest on one rule: a row of the host matrix is a column of the library's transform,
 * with the translation last. Conversions that only move values are compared exactly, and computed
 * points within float rounding. The unit scale test changes state in the shared SDK control, so it
 * resets that control before and after.
 */
#include "Plugins/Autodesk/Max/MaxConversions.h"

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::Testing::AssertionCaptureTest;

// Expected inverse of a zero component, where a plain division would give infinity.
constexpr float Largest = std::numeric_limits<float>::max();
const float NaN = std::numeric_limits<float>::quiet_NaN();

struct RayCase
{
    Point3 direction;
    Vector3 inverse;
    int negative[3];
};

TEST(MaxConversions, RaysGetTheirInverseDirectionAndSignFlags)
{
    // Zero and negative zero both give Largest with the flag at 0, so the sign of a zero is not
    // kept. A component of -4 gives -0.25 and sets its flag.
    const RayCase cases[] = {
        {Point3(0, -0.0f, 2), Vector3(Largest, Largest, 0.5f), {0, 0, 0}},
        {Point3(-4, 1, 1), Vector3(-0.25f, 1, 1), {1, 0, 0}},
        {Point3(1, -0.5f, -8), Vector3(1, -2, -0.125f), {0, 1, 1}},
    };
    for (const RayCase& c : cases)
    {
        ::Ray host;
        host.p = Point3(1, 2, 3);
        host.dir = c.direction;
        const auto ray = ToRay(host);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ray.origin[i], host.p[i]);
            EXPECT_EQ(ray.direction[i], c.direction[i]);
            EXPECT_EQ(ray.inverseDirection[i], c.inverse[i]) << i;
            EXPECT_EQ(ray.inverseDirectionNegative[i], c.negative[i]) << i;
        }
    }
    ::Ray host;
    // A NaN component stays NaN in the inverse; it is neither replaced by Largest nor flagged as
    // negative.
    host.dir = Point3(NaN, 1, 1);
    const auto ray = ToRay(host);
    EXPECT_TRUE(std::isnan(ray.inverseDirection[0]));
    EXPECT_EQ(ray.inverseDirectionNegative[0], 0);
}

TEST(MaxConversions, MatricesTravelRowToColumnAndBackExactly)
{
    Transform m;
    // The twelve values run from -0.37 to 0.73 and all differ, so a transposed or shifted element
    // cannot go unnoticed.
    for (int i = 0; i < 12; ++i)
        m[i] = 0.1f * float(i) - 0.37f;
    const Matrix3 host = ToMatrix3(m);
    // Column 3 of the transform, its translation, lands in row 3 of the host matrix.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.GetRow(i), Point3(m(0, i), m(1, i), m(2, i)));
    const Transform back = FromMatrix3(host);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back[i], m[i]);
    EXPECT_TRUE(ToMatrix3(Transform::Identity()).IsIdentity());

    // The host and the geometry library agree on what the transform does to a point.
    const Point3 p(0.5f, -2, 3);
    // The host multiplies the point as a row from the left. The sums may be rounded in another
    // order than in TransformPoint, so the results are compared as nearly equal floats.
    const Point3 hostResult = p * host;
    const Vector3 result = TransformPoint(m, Vector3(p.x, p.y, p.z));
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(result[i], hostResult[i]);
}

TEST(MaxConversions, TransformPointAddsTheTranslationAndTransformVectorDoesNot)
{
    Transform m = Transform::Identity();
    m(0, 3) = 1;
    m(1, 3) = 2;
    m(2, 3) = 3;
    // The origin has nothing to rotate or scale, so the result is the translation alone.
    const Vector3 moved = TransformPoint(m, Vector3(0, 0, 0));
    EXPECT_EQ(moved[0], 1);
    EXPECT_EQ(moved[1], 2);
    EXPECT_EQ(moved[2], 3);
    const Vector3 turned = TransformVector(m, Vector3(4, 5, 6));
    EXPECT_EQ(turned[0], 4);
    EXPECT_EQ(turned[2], 6);

    Talvor::Geometry::Matrix<3, 3, float> axes = Talvor::Geometry::Matrix<3, 3, float>::Zero();
    // Elements are addressed as (row, column), so the 1 in row 1, column 0 carries x into y. (1,
    // 2, 3) becomes (2, 1, 2 * 3).
    axes(1, 0) = 1; // x goes to y
    axes(0, 1) = 1; // y goes to x
    axes(2, 2) = 2;
    const Vector3 swapped = TransformVector(axes, Vector3(1, 2, 3));
    EXPECT_EQ(swapped[0], 2);
    EXPECT_EQ(swapped[1], 1);
    EXPECT_EQ(swapped[2], 6);
}

TEST(MaxConversions, BoxesAndVectorHelpersWorkOnBothKinds)
{
    const Box3 host(Point3(-1, -2, -3), Point3(4, 5, 6));
    const auto box = FromBox3(host);
    EXPECT_EQ(box.GetMin()[1], -2);
    EXPECT_EQ(box.GetMax()[2], 6);
    EXPECT_EQ(ToBox3(box), host);

    EXPECT_EQ(Dot(Point3(1, 2, 3), Point3(4, 5, 6)), 32);
    EXPECT_EQ(Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32);
    EXPECT_EQ(Subtract(Point3(1, 2, 3), Point3(1, 1, 1)), Point3(0, 1, 2));
    EXPECT_EQ(GetZ(Subtract(Vector3(1, 2, 3), Vector3(1, 1, 1))), 2);
    EXPECT_EQ(GetX(Point3(7, 8, 9)), 7);
    EXPECT_EQ(GetY(Vector3(7, 8, 9)), 8);
}

// The virtual destructor makes the class polymorphic, which a dynamic cast from Base needs.
struct Base
{
    virtual ~Base() = default;
};
struct Derived : Base
{
};
struct Other : Base
{
};

class MaxCheckedCast : public AssertionCaptureTest
{
};

TEST_F(MaxCheckedCast, RefusesTheWrongClass)
{
    Derived derived;
    Other other;
    // Null passes through as null and is no failure: the count is still 0 after this call and the
    // matching one.
    EXPECT_EQ(CheckedDynamicCast<Derived>(static_cast<Base*>(nullptr)), nullptr);
    EXPECT_EQ(CheckedDynamicCast<Derived>(static_cast<Base*>(&derived)), &derived);
    EXPECT_EQ(assertions_.GetCount(), 0);
    try
    {
        // A wrong class is both recorded as one failure and thrown, with the failed condition as
        // the exception's text.
        CheckedDynamicCast<Derived>(static_cast<Base*>(&other));
        FAIL() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "result != nullptr");
    }
    ASSERT_EQ(assertions_.GetCount(), 1);
    EXPECT_EQ(assertions_.GetFailures()[0].function, "Talvor::CheckedDynamicCast");
}

TEST(MaxConversions, SurfaceMatrixIsTheMeshFrameAsAHostMatrix)
{
    const auto mesh = Talvor::Testing::MakeCubeMesh<float>();
    const float weights[3] = {0.2f, 0.3f, 0.5f};
    // The expected frame comes straight from the mesh utilities with the same element and weights,
    // so the host matrix must match it exactly.
    const Transform frame =
        Talvor::Geometry::PolygonMeshUtilitiesT<float>(mesh).GetSurfaceTransform(3, weights, nullptr);
    const Matrix3 host = GetSurfaceMatrix3(mesh, 3, Point3(0.2f, 0.3f, 0.5f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.GetRow(i), Point3(frame(0, i), frame(1, i), frame(2, i)));
}

TEST(MaxConversions, UnitScaleIsTheSystemUnitInCentimetres)
{
    Talvor::GetMaxSdkControl().Reset();
    // After a reset the system unit is 2.54 cm, one inch.
    EXPECT_FLOAT_EQ(GetSystemUnitScaleCentimeters(), 2.54f);
    Talvor::GetMaxSdkControl().SetSystemUnitCentimeters(100.0);
    EXPECT_FLOAT_EQ(GetSystemUnitScaleCentimeters(), 100.0f);
    // Without this reset the 100 cm unit would carry over into later tests of the same process.
    Talvor::GetMaxSdkControl().Reset();
}

} // namespace
