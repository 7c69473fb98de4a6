/*
 * Evaluates a host map by filling a new ShadeContext from the coordinates and an optional point,
 * then asking the map for its mono value or colour. The single calls and the array loop share
 * Prepare, so a map sees the same inputs whichever way it is called; the array overloads differ
 * only in how they store a colour.
 */
#include "Plugins/Autodesk/Max/TextureEvaluation.h"

#include "Plugins/Autodesk/Max/ShadeContext.h"

#include <cmath>
#include <limits>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{
constexpr float PointScale = 100.0f;

Point3 ToPoint3(const Vector3& v)
{
    return {v[0], v[1], v[2]};
}

// Truncated toward zero; NaN gives 0 and values beyond the int range the nearest end of it.
int TruncateToInt(float value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    constexpr float Lowest = static_cast<float>(std::numeric_limits<int>::min());
    // The largest float below 2^31.
    constexpr float Highest = 2147483520.0f;
    if (value <= Lowest)
        return std::numeric_limits<int>::min();
    if (value >= Highest)
        return static_cast<int>(Highest);
    return static_cast<int>(value);
}

void Prepare(ShadeContext& context, const Vector3& uvw, const Vector3* point)
{
    context.uvw = ToPoint3(uvw);
    // Reads context.uvw, so it must follow the assignment above; (0.5, 0.25, 0) becomes (50, 25,
    // 0).
    context.point = point != nullptr ? ToPoint3(*point) : context.uvw * PointScale;
    context.screenCoordinate = IPoint2(TruncateToInt(uvw[0]), TruncateToInt(uvw[1]));
}

template <typename Out, typename Store>
void EvaluateColors(Texmap& map, const Vector3* uvws, int count, Out* out, Store store)
{
    for (int i = 0; i < count; ++i)
    {
        // A new context per sample keeps anything a map changes in it from reaching the next one.
        ShadeContext context;
        Prepare(context, uvws[i], nullptr);
        store(out[i], map.EvalColor(context));
    }
}
} // namespace

float EvaluateTextureMono(Texmap& map, const Vector3& uvw, const Vector3* point)
{
    ShadeContext context;
    Prepare(context, uvw, point);
    return map.EvalMono(context);
}

Vector3 EvaluateTextureColor(Texmap& map, const Vector3& uvw, const Vector3* point)
{
    ShadeContext context;
    Prepare(context, uvw, point);
    const AColor c = map.EvalColor(context);
    return Vector3{c.r, c.g, c.b};
}

void EvaluateTextureColors(Texmap& map, const Vector3* uvws, int count, Vector3* out)
{
    EvaluateColors(map, uvws, count, out, [](Vector3& o, const AColor& c) { o = Vector3{c.r, c.g, c.b}; });
}

void EvaluateTextureColors(Texmap& map, const Vector3* uvws, int count, Color* out)
{
    EvaluateColors(map, uvws, count, out, [](Color& o, const AColor& c) { o = Color(c.r, c.g, c.b); });
}

} // namespace Talvor::Plugins::Autodesk::Max
