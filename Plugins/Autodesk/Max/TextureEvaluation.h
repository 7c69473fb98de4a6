#pragma once
// Host texture maps evaluated at texture coordinates outside any render, each sample through a fresh
// shading context of this library: the map sees the coordinates, a point (the given one, else the
// coordinates times 100) and the screen coordinate (the coordinates' x and y truncated toward zero).

#include "Plugins/Autodesk/Max/MaxConversions.h"

#include <color.h>
#include <imtl.h>

namespace Talvor::Plugins::Autodesk::Max
{

// The map's single value at uvw; point may be null.
float EvaluateTextureMono(Texmap& map, const Vector3& uvw, const Vector3* point = nullptr);
// The map's red, green and blue at uvw (alpha dropped); point may be null.
Vector3 EvaluateTextureColor(Texmap& map, const Vector3& uvw, const Vector3* point = nullptr);
// out[i] := the colour at uvws[i], with the point uvws[i] * 100; nothing for count <= 0.
void EvaluateTextureColors(Texmap& map, const Vector3* uvws, int count, Vector3* out);
void EvaluateTextureColors(Texmap& map, const Vector3* uvws, int count, Color* out);

} // namespace Talvor::Plugins::Autodesk::Max
