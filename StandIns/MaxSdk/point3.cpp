// The stand-in host's points.

#include "point3.h"
#include "point2.h"

#include <cmath>

const Point3 Point3::Origin{0.0f, 0.0f, 0.0f};
const Point3 Point3::XAxis{1.0f, 0.0f, 0.0f};
const Point3 Point3::YAxis{0.0f, 1.0f, 0.0f};
const Point3 Point3::ZAxis{0.0f, 0.0f, 1.0f};
const Point2 Point2::Origin{0.0f, 0.0f};

Point3 Point3::Normalize() const
{
    const float length = Length();
    // Avoids 0 / 0, which would give NaN; (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    return length == 0.0f ? *this : *this / length;
}

bool Point3::Equals(const Point3& p, float epsilon) const
{
    // Inclusive test on each axis, not a distance; a NaN component gives false.
    return std::fabs(x - p.x) <= epsilon && std::fabs(y - p.y) <= epsilon && std::fabs(z - p.z) <= epsilon;
}
