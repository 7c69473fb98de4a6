// The stand-in host's box.

#include "box3.h"

#include <algorithm>

Box3& Box3::operator+=(const Point3& p)
{
    for (int i = 0; i < 3; ++i)
    {
        pmin[i] = std::min(pmin[i], p[i]);
        pmax[i] = std::max(pmax[i], p[i]);
    }
    return *this;
}

Box3& Box3::operator+=(const Box3& b)
{
    // A default empty box has corners at 1e30 and -1e30; adding them would stretch this box across
    // that range.
    if (!b.IsEmpty())
    {
        *this += b.pmin;
        *this += b.pmax;
    }
    return *this;
}
