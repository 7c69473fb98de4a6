#pragma once
// One light descriptor standing for a list of host lights: the shading context's Light(n) selects light
// n, and the descriptor then answers as that light does, its colour scaled by an optional multiplier per
// light. The arrays are borrowed and must outlive the descriptor's use; one evaluation on one thread.

#include <imtl.h>

namespace Talvor::Plugins::Autodesk::Max
{

class FiloLightDesc : public LightDesc
{
public:
    FiloLightDesc();

    // Selected by ShadeContext::Light.
    int currentIndex = 0;
    // lightCount entries, each possibly null; an index outside them counts as a null entry.
    LightDesc** lights = nullptr;
    int lightCount = 0;
    // Null, or one factor per light.
    const float* multipliers = nullptr;

    // False, touching nothing, when the current light is missing; otherwise the light's answer, its colour
    // scaled by the current multiplier when there are multipliers.
    BOOL Illuminate(ShadeContext& context, Point3& normal, Color& color, Point3& direction, float& dotNormalLight,
                    float& diffuseCoefficient) override;
    // The origin when the current light is missing.
    Point3 LightPosition() override;

private:
    LightDesc* CurrentLight() const;
};

} // namespace Talvor::Plugins::Autodesk::Max
