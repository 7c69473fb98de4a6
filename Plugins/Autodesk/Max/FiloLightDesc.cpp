/*
 * Forwards each lighting question to the entry of a light list chosen by currentIndex, and answers
 * with a fixed fallback when the index is out of range or the entry is null.
 */
#include "Plugins/Autodesk/Max/FiloLightDesc.h"

namespace Talvor::Plugins::Autodesk::Max
{

FiloLightDesc::FiloLightDesc()
{
    affectDiffuse = TRUE;
    affectSpecular = TRUE;
    ambientOnly = FALSE;
}

LightDesc* FiloLightDesc::CurrentLight() const
{
    if (lights == nullptr || currentIndex < 0 || currentIndex >= lightCount)
        return nullptr;
    return lights[currentIndex];
}

BOOL FiloLightDesc::Illuminate(ShadeContext& context, Point3& normal, Color& color, Point3& direction,
                               float& dotNormalLight, float& diffuseCoefficient)
{
    LightDesc* light = CurrentLight();
    if (light == nullptr)
        return FALSE;
    const BOOL result = light->Illuminate(context, normal, color, direction, dotNormalLight, diffuseCoefficient);
    // The index was checked against lightCount by CurrentLight, so multipliers needs at least that
    // many entries. The colour is scaled even when the light answers FALSE.
    if (multipliers != nullptr)
        color *= multipliers[currentIndex];
    return result;
}

Point3 FiloLightDesc::LightPosition()
{
    LightDesc* light = CurrentLight();
    return light != nullptr ? light->LightPosition() : Point3::Origin;
}

} // namespace Talvor::Plugins::Autodesk::Max
