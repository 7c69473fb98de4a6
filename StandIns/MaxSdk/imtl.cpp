/*
 * Default shading answers, built on the virtual calls that concrete contexts and maps supply.
 */
#include "imtl.h"

AColor ShadeContext::EvalEnvironMap(Texmap* map, Point3 view)
{
    (void)view;
    return map != nullptr ? map->EvalColor(*this) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
}

Point3 ShadeContext::VectorToNoScale(const Point3& v, RefFrame to)
{
    // VectorTo supplies only the direction; a vector of length 2 stays 2 under scaling.
    return VectorTo(v, to).Normalize() * v.Length();
}

Point3 ShadeContext::VectorFromNoScale(const Point3& v, RefFrame from)
{
    return VectorFrom(v, from).Normalize() * v.Length();
}

float Texmap::EvalMono(ShadeContext& context)
{
    const AColor c = EvalColor(context);
    // An unweighted mean that ignores alpha: (1, 0.5, 0) gives 0.5.
    return (c.r + c.g + c.b) / 3.0f;
}
