/*
 * Creates refiners over a mesh, either after checking that refinement is possible or directly. The
 * member CreateRefiner forwards to the checked function with the utilities' own mesh.
 */
#include "Geometry/Native/PolygonMeshUtilitiesRefiner.h"

#include "Geometry/Native/PolygonMeshUtilities.h"

namespace Talvor::Geometry
{

// A level of 17 passes, since its low four bits are 1. The settings are handed on with the level
// unmasked, so the refiner sees 17.
template <typename T>
std::unique_ptr<PolygonMeshRefiner<T>>
CreateRefinerIfRefinable(const IPolygonMeshT<T>& mesh, const typename PolygonMeshRefiner<T>::Settings& settings)
{
    // The refiner uses only the low four bits of the level, so 16 means no refinement at all; a negative
    // level is refused before masking, as -1 would otherwise become the deepest refinement of all.
    if (settings.level < 1 || (settings.level & 0xF) < 1 || mesh.GetVertexCount() < 1)
        return nullptr;
    return std::make_unique<PolygonMeshRefiner<T>>(mesh, settings);
}

// Does not return null: construction succeeds or throws.
template <typename T>
std::unique_ptr<PolygonMeshRefiner<T>> MakeRefiner(const IPolygonMeshT<T>& mesh,
                                                   const typename PolygonMeshRefiner<T>::Settings& settings)
{
    return std::make_unique<PolygonMeshRefiner<T>>(mesh, settings);
}

// Reads through meshConst_, so a constant mesh will do. The caller owns the result and must handle
// null.
template <typename T>
std::unique_ptr<PolygonMeshRefiner<T>>
PolygonMeshUtilitiesT<T>::CreateRefiner(const typename PolygonMeshRefiner<T>::Settings& settings) const
{
    return CreateRefinerIfRefinable(*meshConst_, settings);
}

// Instantiates the single member and the two free functions, not the whole class. T is replaced by
// a concrete type here, so the nested Settings needs no typename.
#define TALVOR_INSTANTIATE_REFINER_CREATION(T)                                                                         \
    template std::unique_ptr<PolygonMeshRefiner<T>> PolygonMeshUtilitiesT<T>::CreateRefiner(                           \
        const PolygonMeshRefiner<T>::Settings&) const;                                                                 \
    template std::unique_ptr<PolygonMeshRefiner<T>> CreateRefinerIfRefinable(const IPolygonMeshT<T>&,                  \
                                                                             const PolygonMeshRefiner<T>::Settings&);  \
    template std::unique_ptr<PolygonMeshRefiner<T>> MakeRefiner(const IPolygonMeshT<T>&,                               \
                                                                const PolygonMeshRefiner<T>::Settings&);

TALVOR_INSTANTIATE_REFINER_CREATION(float)
TALVOR_INSTANTIATE_REFINER_CREATION(double)

#undef TALVOR_INSTANTIATE_REFINER_CREATION

} // namespace Talvor::Geometry
