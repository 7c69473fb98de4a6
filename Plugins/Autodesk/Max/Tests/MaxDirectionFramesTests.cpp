// Angles of directions and the frames built from them, including directions whose float measures fail.

#include "Plugins/Autodesk/Max/MaxDirectionFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

constexpr float pi = std::numbers::pi_v<float>;

TEST(MaxDirectionFrames, AngleFromCosSinPlacesTheAngleByQuadrant)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cosine alone cannot tell an angle from its mirror image below the x axis; the sign of
    // the sine decides. For a cosine of 0.5 and a negative sine the result is 5 pi / 3, not pi /
    // 3. A NaN in either argument gives 0.
    const struct
    {
        float c, s, expected;
    } cases[] = {
        {1, 0, 0},
        {0, 1, pi / 2},
        {-1, 0, pi},
        {0, -1, 3 * pi / 2},
        {-0.5f, std::sqrt(0.75f), 2 * pi / 3},
        {0.5f, -std::sqrt(0.75f), 5 * pi / 3},
        {nan, 0.5f, 0},
        {0.5f, nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AngleFromCosSin(c.c, c.s), c.expected, 1e-6f) << c.c << ", " << c.s;
}

// The angle between the frame's z axis and d, in double.
double ZAxisError(const Point3& d)
{
    Matrix3 m;
    RotationFromDirection(m, d);
    const Point3 z = m.GetRow(2);
    // In double the squares of components like 1e-30 or 3e38 neither underflow nor overflow, so
    // the measure works where float would fail.
    const double zx = z.x, zy = z.y, zz = z.z;
    const double dx = d.x, dy = d.y, dz = d.z;
    const double dot = (zx * dx + zy * dy + zz * dz) / std::sqrt(dx * dx + dy * dy + dz * dz);
    const double zLength = std::sqrt(zx * zx + zy * zy + zz * zz);
    // Rounding can push the quotient slightly above 1, where acos would return NaN. Dividing by
    // zLength keeps an axis that is not quite unit length from counting as an angle error.
    return std::acos(std::min(1.0, dot / zLength));
}

TEST(MaxDirectionFrames, TheZAxisPointsAlongEveryNonZeroDirection)
{
    const Point3 directions[] = {
        {1, 0, 0},
        {-1, 0, 0},
        {0, 1, 0},
        {0, -1, 0},
        {0, 0, 1},
        {0, 0, -1},
        {1, 1, 1},
        {-2, 3, -0.5f},
        {0, 4.991153717041016f, 0}, // near the vertical of the azimuth: asin of y / |(x, y)| lost 3.45e-4 rad
        {-1e-30f, 0, 0},            // x * x underflows: the axis pointed along +x
        {0, 1e-22f, 0},             // a NaN azimuth and an axis 90 degrees off
        {1e-30f, -1e-30f, 1e-30f},
        {3e38f, 3e38f, -3e38f},
        {1e-3f, 0, 1},
    };
    // The bound is in radians. A NaN error fails as well, since it does not compare less than
    // anything.
    for (const Point3& d : directions)
        EXPECT_LT(ZAxisError(d), 2e-7) << d.x << ", " << d.y << ", " << d.z;
}

TEST(MaxDirectionFrames, AnglesAndCosinesOfSpecialDirections)
{
    // The zero direction is treated as horizontal along +x, with azimuth 0 and polar angle pi / 2.
    // The frame built from it at the end of this test agrees.
    const DirectionAngles zero = GetDirectionAngles(Point3(0, 0, 0));
    EXPECT_EQ(zero.azimuth, 0.0f);
    EXPECT_NEAR(zero.polar, pi / 2, 1e-7f);
    // The polar angle is measured from +z, so straight down is pi, and the undefined azimuth is
    // given as 0.
    const DirectionAngles down = GetDirectionAngles(Point3(0, 0, -2));
    EXPECT_EQ(down.azimuth, 0.0f);
    EXPECT_NEAR(down.polar, pi, 1e-6f);
    const DirectionAngles west = GetDirectionAngles(Point3(-1e-30f, 0, 0));
    EXPECT_NEAR(west.azimuth, pi, 1e-6f);
    EXPECT_NEAR(west.polar, pi / 2, 1e-6f);
    // A tiny negative angle wrapped by adding 2 pi would round to 2 pi in float, so 0 is expected.
    EXPECT_NEAR(GetDirectionAngles(Point3(1, -1e-9f, 0)).azimuth, 0.0f, 1e-6f); // never 2 pi itself

    float cosTheta, sinTheta, cosPhi, sinPhi;
    GetDirectionCosSin(Point3(0, 1e-22f, 0), cosTheta, sinTheta, cosPhi, sinPhi);
    EXPECT_EQ(cosTheta, 0.0f);
    EXPECT_EQ(sinTheta, 1.0f);
    EXPECT_EQ(cosPhi, 0.0f);
    EXPECT_EQ(sinPhi, 1.0f);
    // Here both azimuth terms are 0, which is no point on the unit circle. It differs from
    // GetDirectionAngles, whose azimuth of 0 would have a cosine of 1.
    GetDirectionCosSin(Point3(0, 0, 0), cosTheta, sinTheta, cosPhi, sinPhi);
    EXPECT_EQ(cosTheta, 0.0f);
    EXPECT_EQ(sinTheta, 1.0f);
    EXPECT_EQ(cosPhi, 0.0f);
    EXPECT_EQ(sinPhi, 0.0f);

    Matrix3 zeroFrame;
    RotationFromDirection(zeroFrame, Point3(0, 0, 0));
    EXPECT_TRUE(zeroFrame.GetRow(2).Equals(Point3(1, 0, 0), 1e-6f));
}

TEST(MaxDirectionFrames, ZeroAxesAreRepairedRowByRow)
{
    // The limit lies between 5e-7 and 2e-6: the second row counts as zero and becomes the y axis,
    // while the third is kept as it is, without being normalised. The translation row is not
    // touched.
    Matrix3 m(Point3(0, 0, 0), Point3(0, 5e-7f, 0), Point3(0, 0, 2e-6f), Point3(1, 2, 3));
    RepairZeroAxes(m);
    EXPECT_EQ(m.GetRow(0), Point3::XAxis);
    EXPECT_EQ(m.GetRow(1), Point3::YAxis);
    EXPECT_EQ(m.GetRow(2), Point3(0, 0, 2e-6f));
    EXPECT_EQ(m.GetRow(3), Point3(1, 2, 3));
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
