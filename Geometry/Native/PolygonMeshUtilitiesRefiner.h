#pragma once
// Creating refiners over a mesh: the checked form behind PolygonMeshUtilitiesT::CreateRefiner, which
// answers null where no refinement can be built, and MakeRefiner, which leaves every check to the refiner.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/PolygonMeshRefiner.h"

#include <memory>

namespace Talvor::Geometry
{

// A new refiner over the mesh, or null when the settings' level is below 1 or has no refinement in its low
// four bits, or the mesh has no vertices. Throws what the refiner's constructor throws for a topology it refuses.
template <typename T>
std::unique_ptr<PolygonMeshRefiner<T>>
CreateRefinerIfRefinable(const IPolygonMeshT<T>& mesh, const typename PolygonMeshRefiner<T>::Settings& settings);

// A new refiner over the mesh; throws what the refiner's constructor throws.
template <typename T>
std::unique_ptr<PolygonMeshRefiner<T>> MakeRefiner(const IPolygonMeshT<T>& mesh,
                                                   const typename PolygonMeshRefiner<T>::Settings& settings);

} // namespace Talvor::Geometry
