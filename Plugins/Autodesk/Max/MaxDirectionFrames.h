#pragma once
// Directions as spherical angles and frames: the azimuth and polar angle of a direction, a rotation whose
// z axis points along a direction, and the repair of zero axes of a host matrix.

#include <matrix3.h>
#include <point3.h>

namespace Talvor::Plugins::Autodesk::Max
{

// The angle in [0, 2pi) whose sine is s, placed in the quadrant the signs of c and s say; 0 for NaN input.
float AngleFromCosSin(float c, float s);

struct DirectionAngles
{
    float azimuth; // phi, about z from the x axis, in [0, 2pi)
    float polar;   // theta, from the z axis, in [0, pi]
};

// The angles of d; a zero d gives polar pi/2 and azimuth 0, a d along the z axis azimuth 0.
DirectionAngles GetDirectionAngles(const Point3& d);
// The cosine and sine of d's polar angle and of its azimuth (both azimuth values 0 when d lies on the z
// axis; cosTheta 0 and sinTheta 1 for a zero d).
void GetDirectionCosSin(const Point3& d, float& cosTheta, float& sinTheta, float& cosPhi, float& sinPhi);
// m := the rotation that turns the z axis toward d (first about y by the polar angle, then about z by the
// azimuth): its z axis points along d for every non-zero finite d, within float rounding.
void RotationFromDirection(Matrix3& m, const Point3& d);
// Replaces rows 0, 1, 2 that are zero within 1e-6 by the x, y or z axis.
void RepairZeroAxes(Matrix3& m);

} // namespace Talvor::Plugins::Autodesk::Max
