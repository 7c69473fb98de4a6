#include "Plugins/Autodesk/Max/MaxDirectionFrames.h"

#include <cmath>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

constexpr float pi = 3.1415927f;
constexpr double twoPi = 6.283185307179586;

// The direction measured in double: squares of tiny components neither underflow nor, through asin near
// +-1, lose the angle (the float forms put the z axis of a near-vertical or tiny direction off by up to 90
// degrees).
struct DirectionMeasure
{
    double length;     // |d|
    double horizontal; // |(x, y)|
};

DirectionMeasure Measure(const Point3& d)
{
    const double x = d.x;
    const double y = d.y;
    const double z = d.z;
    return {std::sqrt(x * x + y * y + z * z), std::sqrt(x * x + y * y)};
}

} // namespace

float AngleFromCosSin(float c, float s)
{
    if (std::isnan(c) || std::isnan(s))
        return 0.0f;
    const float a = std::asin(s);
    if (a >= 0.0f && s >= 0.0f)
        return c >= 0.0f ? a : pi - a;
    if (a < 0.0f && s < 0.0f)
        return c < 0.0f ? pi - a : static_cast<float>(static_cast<double>(a) + twoPi);
    return 0.0f;
}

DirectionAngles GetDirectionAngles(const Point3& d)
{
    const DirectionMeasure measure = Measure(d);
    if (measure.length == 0.0)
        return {0.0f, pi / 2.0f};
    double azimuth = 0.0;
    if (measure.horizontal > 0.0)
    {
        azimuth = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x));
        if (azimuth < 0.0)
            azimuth += twoPi;
    }
    auto azimuthFloat = static_cast<float>(azimuth);
    // Rounding may carry an angle just below 2 pi up to it.
    if (azimuthFloat >= static_cast<float>(twoPi))
        azimuthFloat = 0.0f;
    return {azimuthFloat, static_cast<float>(std::atan2(measure.horizontal, static_cast<double>(d.z)))};
}

void GetDirectionCosSin(const Point3& d, float& cosTheta, float& sinTheta, float& cosPhi, float& sinPhi)
{
    const DirectionMeasure measure = Measure(d);
    cosTheta = measure.length > 0.0 ? static_cast<float>(d.z / measure.length) : 0.0f;
    sinTheta = measure.length > 0.0 ? static_cast<float>(measure.horizontal / measure.length) : 1.0f;
    cosPhi = measure.horizontal > 0.0 ? static_cast<float>(d.x / measure.horizontal) : 0.0f;
    sinPhi = measure.horizontal > 0.0 ? static_cast<float>(d.y / measure.horizontal) : 0.0f;
}

void RotationFromDirection(Matrix3& m, const Point3& d)
{
    m.IdentityMatrix();
    const DirectionAngles angles = GetDirectionAngles(d);
    m.RotateY(angles.polar);
    m.RotateZ(angles.azimuth);
}

void RepairZeroAxes(Matrix3& m)
{
    const Point3* axes[3] = {&Point3::XAxis, &Point3::YAxis, &Point3::ZAxis};
    for (int row = 0; row < 3; ++row)
        if (m.GetRow(row).Equals(Point3::Origin, 1e-6f))
            m.SetRow(row, *axes[row]);
}

} // namespace Talvor::Plugins::Autodesk::Max
