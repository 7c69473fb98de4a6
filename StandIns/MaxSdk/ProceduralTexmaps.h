#pragma once
// Texture maps for tests whose values at a coordinate are known, standing in for the host's procedural
// maps: a checker over the texture coordinates, a ramp along u, and stripes across the point's x.

#include "imtl.h"

namespace Talvor
{

// colour1 where floor(u * tiles) + floor(v * tiles) is even, colour2 where it is odd.
class CheckerTexmap : public Texmap
{
public:
    CheckerTexmap(AColor colour1, AColor colour2, float tiles);
    AColor EvalColor(ShadeContext& context) override;

private:
    AColor colour1_;
    AColor colour2_;
    float tiles_;
};

// from + (to - from) * u, u clamped to [0, 1].
class RampTexmap : public Texmap
{
public:
    RampTexmap(AColor from, AColor to);
    AColor EvalColor(ShadeContext& context) override;

private:
    AColor from_;
    AColor to_;
};

// White where floor(P().x / width) is even, black where it is odd; mono 1 or 0 likewise.
class StripesTexmap : public Texmap
{
public:
    explicit StripesTexmap(float width);
    AColor EvalColor(ShadeContext& context) override;
    float EvalMono(ShadeContext& context) override;

private:
    float width_;
};

} // namespace Talvor
