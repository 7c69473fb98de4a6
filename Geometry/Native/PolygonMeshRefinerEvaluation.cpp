// Evaluation of coarse surface positions on the finest refinement level: ptex location, patch lookup and
// the linear patch basis.

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Geometry/Native/PolygonMeshRefinerImpl.h"
#include "Geometry/Native/ScalarUtilities.h"
#include "Geometry/Native/VectorUtilities.h"
#include "NativeTools/AssertionHandler.h"

#include <cmath>
#include <sstream>
#include <tuple>

namespace Talvor::Geometry
{

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

namespace
{

// Coordinates this far outside [0, 1] come from rounding in the triangle conversion and are clamped.
constexpr double ConversionSlack = 1e-6;

// Both ends are included. NaN fails both comparisons, so it counts as outside.
template <typename T>
bool IsUnitCoordinate(T value)
{
    return T(0) <= value && value <= T(1);
}

// vertices index every level's vertices, the finest level's starting at offset.
template <typename T>
Matrix<3, 1, T> Weighted(Span<const Matrix<3, 1, T>> source, Far::ConstIndexArray vertices, int offset,
                         const T* weights)
{
    // The caller supplies at least one weight per vertex. With 8 coarse vertices the offset is 8,
    // so table index 8 reads source[0], the first vertex of the finest level.
    Matrix<3, 1, T> sum = Matrix<3, 1, T>::Zero();
    for (int k = 0; k < vertices.size(); ++k)
        sum += weights[k] * source[vertices[k] - offset];
    return sum;
}

// Keeps the message formatting apart from the evaluation itself, so the text is built only when a
// lookup has failed.
template <typename T>
[[noreturn]] TALVOR_REFINER_COLD void ThrowFindPatchFailed(const SurfacePosition& coarsePoint, int ptexFace,
                                                           const Matrix<2, 1, T>& uv)
{
    std::ostringstream message;
    message << "FindPatch failed, coarsePoint.faceIndex: " << coarsePoint.faceIndex
            << ", coarsePoint.surfaceCoordinate: " << coarsePoint.surfaceCoordinate << ", faceIndex: " << ptexFace
            << ", uv: " << uv;
    ThrowAssertionFailure("handle", message.str(), TALVOR_SOURCE_LOCATION());
}

} // namespace

// Inverts the bilinear map of a corner sub-quad. With s and t the weights of the next two corners,
// s = u/2 - uv/6 and t = v/2 - uv/6. Subtracting gives v = 2(t - s) + u, and inserting that gives
// u² + (2(t - s) - 3)u + 6s = 0.
template <typename T>
void GetQuadSubfaceAndUvFromTriangle(const Matrix<3, 1, T>& barycentric, int& subface, Matrix<2, 1, T>& uv)
{
    // The largest weight names the nearest corner and so the sub-quad. On a tie the lower index
    // stays: (0.5, 0.5, 0) belongs to sub-quad 0.
    int i = 0;
    for (int k = 1; k < 3; ++k)
        if (barycentric[k] > barycentric[i])
            i = k;
    const double s = static_cast<double>(barycentric[(i + 1) % 3]);
    const double t = static_cast<double>(barycentric[(i + 2) % 3]);
    // For the centroid, s = t = 1/3 gives u² - 3u + 2 = 0 with roots 1 and 2, hence uv = (1, 1).
    // For the mid-point (0.5, 0.5, 0), s = 0.5 and t = 0 give roots 1 and 3, hence uv = (1, 0).
    const auto quadraticRoots = SolveQuadratic(1.0, 2.0 * (t - s) - 3.0, 6.0 * s, 1e-6);
    if (!(std::get<0>(quadraticRoots) > 1))
        ThrowAssertionFailure("std::get<0>( quadraticRoots ) > 1", "", TALVOR_SOURCE_LOCATION());
    const double r1 = std::get<1>(quadraticRoots);
    // Takes the first root when it lies in [0, 1], otherwise the second, which the clamp below
    // then forces into range.
    const double u = (0.0 <= r1 && r1 <= 1.0) ? r1 : std::get<2>(quadraticRoots);
    subface = i;
    // Only u is clamped. v is computed from the unclamped root and may lie slightly outside [0,
    // 1]; GetPtexCoordinate decides whether to accept it.
    uv = Matrix<2, 1, T>(static_cast<T>(Clamp(u, 0.0, 1.0)), static_cast<T>(2.0 * (t - s) + u));
}

// Turns a face index and surface coordinate into a ptex face and the (u, v) on it. There are three
// readings: weights of a triangle under Catmull-Clark, a sub-quad number plus fraction for other
// irregular faces, and a plain coordinate for regular ones. Bad input does not throw but is
// reported through valid.
template <typename T>
PtexCoordinate<T> GetPtexCoordinate(const typename PolygonMeshRefiner<T>::PtexIndexTable& ptexIndexTable,
                                    const SurfacePosition& coarsePoint)
{
    PtexCoordinate<T> result;
    // Set before any check, so that a failure message can still show the coordinate.
    result.uv = coarsePoint.surfaceCoordinate.Cast<T>();
    const std::vector<int>& firstPtexFaces = ptexIndexTable.firstPtexFaces;
    const int face = coarsePoint.faceIndex;
    // The table is read at face and at face + 1, so it needs one entry beyond the last face. A
    // quad, a triangle and a pentagon under Catmull-Clark take 1, 3 and 5 ptex faces, giving 0, 1,
    // 4, 9.
    if (face < 0 || face + 1 >= static_cast<int>(firstPtexFaces.size()))
        return result;

    // A face of the scheme's regular size has one ptex face, any other one per corner; so three ptex faces
    // are a triangle under Catmull-Clark.
    const int firstPtexFace = firstPtexFaces[face];
    const int ptexCount = firstPtexFaces[face + 1] - firstPtexFace;
    int sub = 0;
    if (ptexCount == 3)
    {
        // Barycentric coordinates of a triangle under Catmull-Clark: its three corner sub-quads.
        const float u = coarsePoint.surfaceCoordinate[0];
        const float v = coarsePoint.surfaceCoordinate[1];
        GetQuadSubfaceAndUvFromTriangle(Matrix<3, 1, T>(T(1) - T(u) - T(v), T(u), T(v)), sub, result.uv);
        // Moves v onto the edge only if it misses [0, 1] by no more than the slack: 1.0000005
        // becomes 1, while 1.1 is left as it is and makes the result invalid below.
        if (std::abs(result.uv[1] - T(0.5)) <= T(0.5 + ConversionSlack))
            result.uv[1] = Clamp(result.uv[1], T(0), T(1));
    }
    else
    {
        // For an irregular face the whole part of u selects the sub-quad and the rest is the
        // coordinate in it: 2.25 on a pentagon means sub-quad 2 at 0.25. Exactly 1 stays in
        // sub-quad 0 as its far edge.
        float u = coarsePoint.surfaceCoordinate[0];
        if (u > 1.0f)
        {
            // Beyond the corner count the sub-quad cannot exist; the bound also keeps the cast in range.
            sub = u < static_cast<float>(ptexCount) + 1.0f ? static_cast<int>(u) : ptexCount;
            u -= static_cast<float>(sub);
            // u = n on an n-gon is the far edge of its last sub-quad, as on the coarse polygon.
            if (sub == ptexCount && ptexCount > 1 && u == 0.0f)
            {
                // On a pentagon, u = 5 first gives sub-quad 5 at 0, which does not exist, and
                // becomes sub-quad 4 at 1. A value such as 5.5 keeps sub = 5 and is rejected
                // below.
                sub = ptexCount - 1;
                u = 1.0f;
            }
        }
        result.uv = Matrix<2, 1, T>(static_cast<T>(u), static_cast<T>(coarsePoint.surfaceCoordinate[1]));
    }
    result.faceIndex = firstPtexFace + sub;
    // The sub test also rejects u above 1 on a regular face, where ptexCount is 1: u = 1.5 gives
    // sub = 1.
    result.valid = sub < ptexCount && IsUnitCoordinate(result.uv[0]) && IsUnitCoordinate(result.uv[1]);
    // A Loop face is one triangular ptex face: beyond its far edge the patch map still finds a patch, and the
    // evaluation would extrapolate off the surface.
    if (result.valid && ptexIndexTable.refiner->GetSchemeType() == Sdc::SCHEME_LOOP)
        result.valid = IsInsideLoopTriangle(coarsePoint.surfaceCoordinate[0], coarsePoint.surfaceCoordinate[1]);
    return result;
}

// Finds the finest-level patch under a coarse position. It does not throw for a bad position;
// callers test for a null handle and choose their own error. The ptex face and uv are filled in
// either way, for use in the message.
template <typename T>
typename PolygonMeshRefiner<T>::RefinerImpl::Location
PolygonMeshRefiner<T>::RefinerImpl::Locate(const SurfacePosition& coarsePoint,
                                           const PtexIndexTable& ptexIndexTable) const
{
    const PtexCoordinate<T> ptex = GetPtexCoordinate<T>(ptexIndexTable, coarsePoint);
    Location location;
    location.ptexFace = ptex.faceIndex;
    location.uv = ptex.uv;
    // The patch map asserts on coordinates outside [0, 1], so they never reach it.
    if (ptex.valid)
        location.handle =
            patchMap_->FindPatch(ptex.faceIndex, static_cast<double>(ptex.uv[0]), static_cast<double>(ptex.uv[1]));
    return location;
}

template <typename T>
Far::ConstIndexArray PolygonMeshRefiner<T>::RefinerImpl::GetPatchVertices(const Handle& handle) const
{
    // The vertices of the finest-level face handle.patchIndex, read from the patch table's own compact
    // list (which counts the vertices of every level) rather than through the level's offset table.
    const Far::ConstIndexArray vertexIndices = patchTable_->GetPatchVertices(handle);
    // Callers pass weight arrays of four entries, so a patch with more vertices would overrun
    // them. Linear patches have three vertices under Loop and four under Catmull-Clark.
    if (!(vertexIndices.size() <= 4))
        ThrowAssertionFailure("vertexIndices.size() <= 4", "", TALVOR_SOURCE_LOCATION());
    return vertexIndices;
}

// Looks the patch up once and applies the same weights to every source and destination pair, so
// several quantities cost one lookup. Results are added to the destinations, which the caller must
// set to zero first.
template <typename T>
TALVOR_REFINER_INLINE_CALLS void
PolygonMeshRefiner<T>::RefinerImpl::EvaluateSurfacePosition(const SurfacePosition& coarsePoint, Span<const Pair> pairs,
                                                            const PtexIndexTable& ptexIndexTable,
                                                            SurfacePosition* resultSurfacePosition) const
{
    const Location location = Locate(coarsePoint, ptexIndexTable);
    if (location.handle == nullptr)
        ThrowFindPatchFailed(coarsePoint, location.ptexFace, location.uv);
    const Far::ConstIndexArray vertexIndices = GetPatchVertices(*location.handle);
    // Local copies, because the normalisation further down changes them in place.
    T u = location.uv[0];
    T v = location.uv[1];
    T w[4] = {T(0), T(0), T(0), T(0)};
    // Expects coordinates on the whole ptex face and converts them to the patch itself, so u and v
    // must not be normalised before this call.
    patchTable_->EvaluateBasis(*location.handle, u, v, w);
    for (const Pair& pair : pairs)
        *pair.destination += Weighted(pair.source, vertexIndices, patchVertexOffset_, w);

    if (resultSurfacePosition != nullptr)
    {
        // Uniform Loop tables hold rotated middle triangles, whose coordinates the quad rule would mirror.
        const Far::PatchParam param = patchTable_->GetPatchParam(*location.handle);
        if (refiner_->GetSchemeType() == Sdc::SCHEME_LOOP)
            param.NormalizeTriangle(u, v);
        else
            param.Normalize(u, v);
        // Maps the coordinate from the ptex face to the small face: after one Catmull-Clark step
        // on a quad, u = 0.75 lies in the half from 0.5 to 1 and becomes 0.5. The patch index
        // serves as the face index.
        resultSurfacePosition->faceIndex = location.handle->patchIndex;
        resultSurfacePosition->surfaceCoordinate = Matrix<2, 1, float>(static_cast<float>(u), static_cast<float>(v));
    }
}

// Evaluates the sources with the position weights and, in addition, both derivatives of the first
// source. Destinations hold one slot per source, then the u and v derivatives. As above, results
// are added to what the destinations contain.
template <typename T>
TALVOR_REFINER_INLINE_CALLS void PolygonMeshRefiner<T>::RefinerImpl::EvaluateSurfacePositionWithDerivatives(
    const SurfacePosition& coarsePoint, Span<const Span<const Vector>> sources, Span<Vector* const> destinations,
    const PtexIndexTable& ptexIndexTable) const
{
    // The two accepted layouts are positions alone (position, du, dv) and positions with both
    // limit tangents (position, two tangents, du, dv).
    TALVOR_REQUIRE(
        (sources.size() == 1 && destinations.size() == 3) || (sources.size() == 3 && destinations.size() == 5), "");
    const Location location = Locate(coarsePoint, ptexIndexTable);
    if (location.handle == nullptr)
        ThrowAssertionFailure("handle", "", TALVOR_SOURCE_LOCATION());
    const Far::ConstIndexArray vertexIndices = GetPatchVertices(*location.handle);
    T wP[4] = {T(0), T(0), T(0), T(0)};
    T wDu[4] = {T(0), T(0), T(0), T(0)};
    T wDv[4] = {T(0), T(0), T(0), T(0)};
    patchTable_->EvaluateBasis(*location.handle, location.uv[0], location.uv[1], wP, wDu, wDv);

    // The derivative slots start right after the last source's slot, at index 1 or 3.
    for (int s = 0; s < sources.size(); ++s)
        *destinations[s] += Weighted(sources[s], vertexIndices, patchVertexOffset_, wP);
    *destinations[sources.size()] += Weighted(sources[0], vertexIndices, patchVertexOffset_, wDu);
    *destinations[sources.size() + 1] += Weighted(sources[0], vertexIndices, patchVertexOffset_, wDv);
}

template <typename T>
typename PolygonMeshRefiner<T>::Vector
PolygonMeshRefiner<T>::EvaluateSurfacePosition(const SurfacePosition& coarsePoint) const
{
    // Starts at zero because the evaluation accumulates.
    Vector result = Vector::Zero();
    const typename RefinerImpl::Pair pair{impl_->GetRefinedVertices(), &result};
    impl_->EvaluateSurfacePosition(coarsePoint, Span<const typename RefinerImpl::Pair>(&pair, 1), *ptexIndexTable_,
                                   nullptr);
    return result;
}

template <typename T>
void PolygonMeshRefiner<T>::EvaluateSurfacePositionAndNormal(const SurfacePosition& coarsePoint, Vector& position,
                                                             Vector& normal) const
{
    // Both outputs are zeroed before the lookup, so they have already lost their old values if it
    // throws.
    position = Vector::Zero();
    normal = Vector::Zero();
    if (impl_->HasLimitNormals())
    {
        const typename RefinerImpl::Pair pairs[2] = {{impl_->GetRefinedVertices(), &position},
                                                     {impl_->GetLimitNormals(), &normal}};
        impl_->EvaluateSurfacePosition(coarsePoint, pairs, *ptexIndexTable_, nullptr);
        // A weighted mean of unit normals is shorter than 1 wherever they differ, so it has to be
        // normalised again.
        Vector3Normalize(normal);
        return;
    }
    // Without limit normals, the normal comes from the derivatives of the linear patch, so it
    // follows the flat or bilinear face and can jump between neighbouring faces.
    Vector du = Vector::Zero();
    Vector dv = Vector::Zero();
    const Span<const Vector> sources[1] = {impl_->GetRefinedVertices()};
    Vector* const destinations[3] = {&position, &du, &dv};
    impl_->EvaluateSurfacePositionWithDerivatives(coarsePoint, sources, destinations, *ptexIndexTable_);
    normal = Cross(du, dv);
    Vector3Normalize(normal);
}

// Builds the frame from limit tangents when they are kept, otherwise from the patch derivatives.
// Position, tangent and normal come from one patch lookup.
template <typename T>
void PolygonMeshRefiner<T>::EvaluateSurfacePositionAndFrame(const SurfacePosition& coarsePoint, Vector& position,
                                                            Vector& tangent, Vector& normal) const
{
    position = Vector::Zero();
    Vector t1 = Vector::Zero();
    Vector t2 = Vector::Zero();
    if (!impl_->HasLimitTangents())
    {
        const Span<const Vector> sources[1] = {impl_->GetRefinedVertices()};
        Vector* const destinations[3] = {&position, &t1, &t2};
        impl_->EvaluateSurfacePositionWithDerivatives(coarsePoint, sources, destinations, *ptexIndexTable_);
    }
    else
    {
        Vector du = Vector::Zero();
        Vector dv = Vector::Zero();
        const Span<const Vector> sources[3] = {impl_->GetRefinedVertices(), impl_->GetLimitDu(), impl_->GetLimitDv()};
        // The order must match sources: t1 and t2 receive the interpolated limit tangents, and du
        // and dv the derivatives of the position.
        Vector* const destinations[5] = {&position, &t1, &t2, &du, &dv};
        impl_->EvaluateSurfacePositionWithDerivatives(coarsePoint, sources, destinations, *ptexIndexTable_);
        Vector3Normalize(t1);
        Vector3Normalize(t2);
        Vector3Normalize(du);
        Vector3Normalize(dv);

        // The limit tangents follow the vertices' own orientation; turn them towards the patch's u direction.
        T d = Dot(du, t1);
        // Below 0.7 in magnitude, t1 is more than about 45 degrees off the u direction, so the
        // pair is turned by a quarter. With du = (1, 0, 0), t1 = (0, -1, 0) and t2 = (1, 0, 0),
        // the result is t1 = (1, 0, 0) and t2 = (0, 1, 0). The cross product stays (0, 0, 1).
        if (std::abs(d) < T(0.7))
        {
            const Vector previous = t1;
            t1 = t2;
            t2 = -previous;
            // Recomputed for the turned t1, because the sign test below depends on it.
            d = Dot(du, t1);
        }
        // t1 points against u. Negating both tangents is a half turn, which leaves their cross
        // product, and so the normal, unchanged.
        if (d < T(-0.7))
        {
            t1 = -t1;
            t2 = -t2;
        }
    }
    tangent = t1;
    normal = Cross(t1, t2);
    Vector3Normalize(normal);
}

// The free functions need their own instantiations, as instantiating the class does not cover
// them.
#define TALVOR_INSTANTIATE_REFINER_EVALUATION(T)                                                                       \
    template void GetQuadSubfaceAndUvFromTriangle(const Matrix<3, 1, T>&, int&, Matrix<2, 1, T>&);                     \
    template PtexCoordinate<T> GetPtexCoordinate<T>(const PolygonMeshRefiner<T>::PtexIndexTable&,                      \
                                                    const SurfacePosition&);

TALVOR_INSTANTIATE_REFINER_EVALUATION(float)
TALVOR_INSTANTIATE_REFINER_EVALUATION(double)

#undef TALVOR_INSTANTIATE_REFINER_EVALUATION

template class PolygonMeshRefiner<float>;
// Instantiating the class includes its nested RefinerImpl, so the evaluation members of both
// defined above are emitted here.
template class PolygonMeshRefiner<double>;

} // namespace Talvor::Geometry
