#pragma once
// Stands in for the host's ray: an origin and a direction.

#include "point3.h"

class Ray
{
public:
    Point3 p;
    Point3 dir;
};
