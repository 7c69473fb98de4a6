/*
 * Computes map values directly from the shading context's coordinates, with no state beyond the
 * constructor's arguments, so equal coordinates give equal results.
 */
#include "ProceduralTexmaps.h"

#include <algorithm>
#include <cmath>

namespace Talvor
{

CheckerTexmap::CheckerTexmap(AColor colour1, AColor colour2, float tiles)
    : colour1_(colour1), colour2_(colour2), tiles_(tiles)
{
}

AColor CheckerTexmap::EvalColor(ShadeContext& context)
{
    const Point3 uvw = context.UVW();
    // floor rather than truncation keeps cells equally wide across zero: with 4 tiles, u = -0.1
    // and v = 0 give -1 + 0. The remainder is then -1, not 1, hence the comparison with 0.
    const auto cell = static_cast<long long>(std::floor(uvw.x * tiles_) + std::floor(uvw.y * tiles_));
    return cell % 2 == 0 ? colour1_ : colour2_;
}

RampTexmap::RampTexmap(AColor from, AColor to) : from_(from), to_(to) {}

AColor RampTexmap::EvalColor(ShadeContext& context)
{
    const float u = std::clamp(context.UVW().x, 0.0f, 1.0f);
    return {from_.r + (to_.r - from_.r) * u, from_.g + (to_.g - from_.g) * u, from_.b + (to_.b - from_.b) * u,
            from_.a + (to_.a - from_.a) * u};
}

StripesTexmap::StripesTexmap(float width) : width_(width) {}

AColor StripesTexmap::EvalColor(ShadeContext& context)
{
    // Derived from the mono value so that both agree.
    const float value = EvalMono(context);
    return {value, value, value, 1.0f};
}

float StripesTexmap::EvalMono(ShadeContext& context)
{
    const auto stripe = static_cast<long long>(std::floor(context.P().x / width_));
    return stripe % 2 == 0 ? 1.0f : 0.0f;
}

} // namespace Talvor
