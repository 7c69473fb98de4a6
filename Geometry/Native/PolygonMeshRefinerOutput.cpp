// What a refiner hands out besides single evaluations: refined points and texture coordinates for lists,
// the Loop forms addressed by triangle, the finest level written into a mesh and as OBJ text.

#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Geometry/Native/PolygonMeshRefinerImpl.h"
#include "NativeTools/AssertionHandler.h"

#include <ostream>

namespace Talvor::Geometry
{

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

namespace
{

// An empty result span means the caller does not want that output; any other size has to match the
// input one to one. ElementOrNull relies on this check having passed.
template <typename A, typename B>
bool IsEmptyOrSameSizeAs(Span<A> result, Span<B> input)
{
    return result.empty() || result.size() == input.size();
}

// Turns an unwanted output into a null pointer, so a batch can hand each item to the single-point
// form, which treats null as "not wanted". The index is in range only once IsEmptyOrSameSizeAs has
// accepted the span.
template <typename E>
E* ElementOrNull(Span<E> span, int i)
{
    return span.empty() ? nullptr : &span[i];
}

} // namespace

// Guards the forms addressed by triangle: they read three weights per point and assume that every
// coarse face is a single ptex face, which holds for Loop alone.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::RequireLoop() const
{
    if (!(refiner_->GetSchemeType() == Sdc::SCHEME_LOOP))
        ThrowAssertionFailure("refiner_->GetSchemeType() == OpenSubdiv::Sdc::SCHEME_LOOP", "",
                              TALVOR_SOURCE_LOCATION());
}

// Must run before textureChannel indexes the refined coordinates or reaches OpenSubdiv. When the
// refiner carries no face-varying channels the upper bound is 0, so every channel is refused.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::RequireTextureChannel(int textureChannel) const
{
    if (!(textureChannel >= 0))
        ThrowAssertionFailure("textureChannel >= 0", "", TALVOR_SOURCE_LOCATION());
    if (!(textureChannel < refiner_->GetNumFVarChannels()))
        ThrowAssertionFailure("textureChannel < refiner_->GetNumFVarChannels()", "", TALVOR_SOURCE_LOCATION());
}

template <typename T>
void PolygonMeshRefiner<T>::GetRefinedPoint(const SurfacePosition& coarsePoint, Vector* point,
                                            SurfacePosition* refinedPosition) const
{
    // Without a point there is nothing to sum, but the evaluation still runs with an empty pair
    // list because it also fills refinedPosition.
    if (point == nullptr)
    {
        impl_->EvaluateSurfacePosition(coarsePoint, {}, *ptexIndexTable_, refinedPosition);
        return;
    }
    *point = Vector::Zero();
    // The evaluation adds weighted vertices to the destination instead of assigning it, which is
    // why the point is set to zero first. The caller's old value is gone before the evaluation
    // starts.
    const typename RefinerImpl::Pair pair{impl_->GetRefinedVertices(), point};
    impl_->EvaluateSurfacePosition(coarsePoint, Span<const typename RefinerImpl::Pair>(&pair, 1), *ptexIndexTable_,
                                   refinedPosition);
}

// Either output may be left empty, independently of the other. Sizes are checked before the first
// point is evaluated; a failure at a later point leaves the earlier results written.
template <typename T>
void PolygonMeshRefiner<T>::GetRefinedPoints(Span<const SurfacePosition> coarsePoints, Span<Vector> resultRefinedPoints,
                                             Span<SurfacePosition> resultSurfacePositions) const
{
    if (!IsEmptyOrSameSizeAs(resultRefinedPoints, coarsePoints))
        ThrowAssertionFailure("IsEmptyOrSameSizeAs( resultRefinedPoints, coarsePoints )", "", TALVOR_SOURCE_LOCATION());
    if (!IsEmptyOrSameSizeAs(resultSurfacePositions, coarsePoints))
        ThrowAssertionFailure("IsEmptyOrSameSizeAs( resultSurfacePositions, coarsePoints )", "",
                              TALVOR_SOURCE_LOCATION());
    for (int i = 0; i < coarsePoints.size(); ++i)
        GetRefinedPoint(coarsePoints[i], ElementOrNull(resultRefinedPoints, i),
                        ElementOrNull(resultSurfacePositions, i));
}

// Locates the finest-level patch under the coarse point and blends that face's values of the
// channel with the face-varying basis weights. The channel's own indices are used, since a vertex
// on a texture seam can have several values.
template <typename T>
TALVOR_REFINER_INLINE_CALLS typename PolygonMeshRefiner<T>::Vector
PolygonMeshRefiner<T>::RefinerImpl::GetRefinedTextureCoordinate(const SurfacePosition& coarsePoint, int textureChannel,
                                                                const PtexIndexTable& ptexIndexTable) const
{
    RequireTextureChannel(textureChannel);
    const Location location = Locate(coarsePoint, ptexIndexTable);
    // A point on no patch is reported as a failure, not answered with a zero coordinate.
    if (location.handle == nullptr)
        ThrowAssertionFailure("handle", "", TALVOR_SOURCE_LOCATION());
    // The handle's patchIndex serves directly as the face number on the finest level.
    const Far::ConstIndexArray values =
        refiner_->GetLevel(refiner_->GetMaxLevel()).GetFaceFVarValues(location.handle->patchIndex, textureChannel);
    // The weight array has four entries and the sum below reads one per value, so a larger face
    // would run past its end.
    if (!(values.size() <= 4))
        ThrowAssertionFailure("vertexIndices.size() <= 4", "", TALVOR_SOURCE_LOCATION());
    T w[4] = {T(0), T(0), T(0), T(0)};
    // The five null arguments are the first and second derivative weights, which are not needed;
    // they are spelled out because the channel is the last parameter.
    patchTable_->EvaluateBasisFaceVarying(*location.handle, location.uv[0], location.uv[1], w, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, textureChannel);
    const std::vector<Vector>& coordinates = refinedTextureCoordinates_[textureChannel];
    Vector result = Vector::Zero();
    // With four weights of 0.25 the result is the mean of the four corner coordinates; a triangle
    // stops after three.
    for (int k = 0; k < values.size(); ++k)
        result += w[k] * coordinates[values[k]];
    return result;
}

// Unlike the point lists, the result is mandatory here. The channel is checked per point, so an
// empty list passes with any channel number.
template <typename T>
void PolygonMeshRefiner<T>::GetRefinedTextureCoordinates(Span<const SurfacePosition> coarsePoints, int textureChannel,
                                                         Span<Vector> resultTextureCoordinates) const
{
    if (!(resultTextureCoordinates.size() == coarsePoints.size()))
        ThrowAssertionFailure("resultTextureCoordinates.size() == coarsePoints.size()", "", TALVOR_SOURCE_LOCATION());
    for (int i = 0; i < coarsePoints.size(); ++i)
        resultTextureCoordinates[i] =
            impl_->GetRefinedTextureCoordinate(coarsePoints[i], textureChannel, *ptexIndexTable_);
}

template <typename T>
TALVOR_REFINER_INLINE_CALLS void
PolygonMeshRefiner<T>::RefinerImpl::GetRefinedTrianglePoint(const TriangleSurfacePosition& coarsePoint, Vector* point,
                                                            TriangleSurfacePosition* refinedPosition) const
{
    RequireLoop();
    // The first weight is never read, because it is implied as 1 - u - v. Weights (0.2, 0.3, 0.5)
    // give u = 0.3 and v = 0.5.
    const float u = coarsePoint.weights[1];
    const float v = coarsePoint.weights[2];
    const Handle* handle = nullptr;
    // Under Loop every coarse face is one ptex face; the patch map asserts on coordinates outside [0, 1] and
    // would find a patch beyond the triangle's far edge.
    if (coarsePoint.triangleIndex >= 0 && coarsePoint.triangleIndex < refiner_->GetLevel(0).GetNumFaces() &&
        0.0f <= u && u <= 1.0f && 0.0f <= v && v <= 1.0f && IsInsideLoopTriangle(u, v))
        handle = patchMap_->FindPatch(coarsePoint.triangleIndex, u, v);
    // The handle is still null if any range test failed: u = 0.7 and v = 0.6 are each in range,
    // but their sum 1.3 is beyond the far edge. A NaN weight fails the comparisons too and ends
    // here.
    if (handle == nullptr)
        ThrowAssertionFailure("handle", "", TALVOR_SOURCE_LOCATION());
    const Far::ConstIndexArray vertexIndices =
        refiner_->GetLevel(refiner_->GetMaxLevel()).GetFaceVertices(handle->patchIndex);
    if (!(vertexIndices.size() == 3))
        ThrowAssertionFailure("vertexIndices.size() == 3", "", TALVOR_SOURCE_LOCATION());
    T w[4] = {T(0), T(0), T(0), T(0)};
    patchTable_->EvaluateBasis(*handle, static_cast<T>(u), static_cast<T>(v), w);
    // Both outputs are optional, and the texture coordinate form passes a null point to get just
    // the refined triangle and its weights.
    if (point != nullptr)
    {
        *point = Vector::Zero();
        for (int k = 0; k < 3; ++k)
            *point += w[k] * refinedVertices_[vertexIndices[k]];
    }
    if (refinedPosition != nullptr)
    {
        refinedPosition->triangleIndex = handle->patchIndex;
        // The basis weights double as the point's barycentric weights in the finest triangle, in
        // the order of its corners. They are narrowed to float even when T is double.
        refinedPosition->weights =
            Matrix<3, 1, float>(static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2]));
    }
}

template <typename T>
void PolygonMeshRefiner<T>::GetRefinedTrianglePoint(const TriangleSurfacePosition& coarsePoint, Vector* point,
                                                    TriangleSurfacePosition* refinedPosition) const
{
    impl_->GetRefinedTrianglePoint(coarsePoint, point, refinedPosition);
}

// A negative triangle index marks an entry without a position. With skipInvalid its outputs keep
// their previous content, otherwise they are reset. The flag covers nothing else: an index past
// the last triangle or weights outside the triangle still fail.
template <typename T>
void PolygonMeshRefiner<T>::GetRefinedTrianglePoints(Span<const TriangleSurfacePosition> coarsePoints,
                                                     Span<Vector> resultPoints,
                                                     Span<TriangleSurfacePosition> resultSurfacePositions,
                                                     bool skipInvalid) const
{
    if (!IsEmptyOrSameSizeAs(resultPoints, coarsePoints))
        ThrowAssertionFailure("IsEmptyOrSameSizeAs( resultPoints, coarsePoints )", "", TALVOR_SOURCE_LOCATION());
    if (!IsEmptyOrSameSizeAs(resultSurfacePositions, coarsePoints))
        ThrowAssertionFailure("IsEmptyOrSameSizeAs( resultSurfacePositions, coarsePoints )", "",
                              TALVOR_SOURCE_LOCATION());
    for (int i = 0; i < coarsePoints.size(); ++i)
    {
        Vector* point = ElementOrNull(resultPoints, i);
        TriangleSurfacePosition* position = ElementOrNull(resultSurfacePositions, i);
        if (coarsePoints[i].triangleIndex >= 0)
            impl_->GetRefinedTrianglePoint(coarsePoints[i], point, position);
        else if (!skipInvalid)
        {
            if (point != nullptr)
                *point = Vector::Zero();
            if (position != nullptr)
                *position = TriangleSurfacePosition{};
        }
    }
}

// Reuses the position lookup and applies its weights to the face-varying values of the same finest
// triangle, so no separate face-varying basis is evaluated. A negative triangle index yields zero,
// but only after the scheme and channel checks.
template <typename T>
typename PolygonMeshRefiner<T>::Vector
PolygonMeshRefiner<T>::RefinerImpl::GetRefinedTriangleTextureCoordinate(const TriangleSurfacePosition& coarsePoint,
                                                                        int textureChannel) const
{
    RequireLoop();
    RequireTextureChannel(textureChannel);
    Vector result = Vector::Zero();
    if (coarsePoint.triangleIndex < 0)
        return result;
    TriangleSurfacePosition refined;
    refined.triangleIndex = -1;
    // A point that cannot be located fails inside this call, so the initial -1 is not used as a
    // face index below.
    GetRefinedTrianglePoint(coarsePoint, nullptr, &refined);
    const Far::ConstIndexArray values =
        refiner_->GetLevel(refiner_->GetMaxLevel()).GetFaceFVarValues(refined.triangleIndex, textureChannel);
    const std::vector<Vector>& coordinates = refinedTextureCoordinates_[textureChannel];
    for (int k = 0; k < values.size() && k < 3; ++k)
        result += static_cast<T>(refined.weights[k]) * coordinates[values[k]];
    return result;
}

template <typename T>
void PolygonMeshRefiner<T>::GetRefinedTriangleTextureCoordinates(Span<const TriangleSurfacePosition> coarsePoints,
                                                                 int textureChannel, Span<Vector> result,
                                                                 bool skipInvalid) const
{
    if (!(result.size() == coarsePoints.size()))
        ThrowAssertionFailure("result.size() == coarsePoints.size()", "", TALVOR_SOURCE_LOCATION());
    // Without skipInvalid a negative index goes through to the single form, which returns zero for
    // it; with skipInvalid the entry is left untouched.
    for (int i = 0; i < coarsePoints.size(); ++i)
        if (!skipInvalid || coarsePoints[i].triangleIndex >= 0)
            result[i] = impl_->GetRefinedTriangleTextureCoordinate(coarsePoints[i], textureChannel);
}

template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::CopyToMesh(IPolygonMeshT<T>& mesh, bool copyTextureChannels) const
{
    const Far::TopologyLevel& finest = refiner_->GetLevel(refiner_->GetMaxLevel());
    const int vertexCount = finest.GetNumVertices();
    // Checked before the mesh is first modified, so a mismatch leaves the target as it was.
    if (!(vertexCount == static_cast<int>(refinedVertices_.size())))
        ThrowAssertionFailure("vertexCount == Size( refinedVertices_ )", "", TALVOR_SOURCE_LOCATION());

    // The target's old polygons and channels would keep corner counts and indices of another topology.
    mesh.SetTextureChannelCount(0);
    // Polygons go before the vertex count changes, so none is left referring to vertices that no
    // longer exist.
    mesh.SetPolygonCount(0, 0);
    mesh.SetVertexCount(vertexCount);
    mesh.SetVertexPositions(0, vertexCount, refinedVertices_.data());
    const int faceCount = finest.GetNumFaces();
    mesh.SetPolygonCount(faceCount, refiner_->GetSchemeType() == Sdc::SCHEME_LOOP ? 3 : 4);
    for (int f = 0; f < faceCount; ++f)
    {
        const Far::ConstIndexArray vertices = finest.GetFaceVertices(f);
        mesh.SetPolygonVertexIndices(f, 0, vertices.size(), &vertices[0]);
    }
    // The channel count was reset to zero above, so the appended channels start at index 0. This
    // has to follow the polygon setup, because the texture indices are stored per polygon.
    if (copyTextureChannels)
        for (int c = 0; c < finest.GetNumFVarChannels(); ++c)
            CopyTextureChannelToMesh(mesh, c);
}

// Appends one refined channel to the mesh, which must already hold the finest-level polygons in
// the same order.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::CopyTextureChannelToMesh(IPolygonMeshT<T>& mesh, int channel) const
{
    const Far::TopologyLevel& finest = refiner_->GetLevel(refiner_->GetMaxLevel());
    // A channel that does not exist or has no refined coordinates is silently ignored and adds
    // nothing to the mesh, whereas the evaluation forms throw for a bad channel.
    if (channel < 0 || channel >= finest.GetNumFVarChannels() ||
        channel >= static_cast<int>(refinedTextureCoordinates_.size()))
        return;
    // The old count is the index of the new channel: with two channels present, the copy becomes
    // channel 2 and the count 3.
    const int added = mesh.GetTextureChannelCount();
    mesh.SetTextureChannelCount(added + 1);
    const int n = finest.GetNumFVarValues(channel);
    mesh.SetTextureCoordinateCount(added, n);
    mesh.SetTextureCoordinates(added, 0, n, refinedTextureCoordinates_[channel].data());
    const int faceCount = finest.GetNumFaces();
    for (int f = 0; f < faceCount; ++f)
    {
        const Far::ConstIndexArray values = finest.GetFaceFVarValues(f, channel);
        mesh.SetPolygonTextureCoordinateIndices(added, f, 0, values.size(), &values[0]);
    }
}

// Writes positions and faces only, without texture coordinates or normals. The number of digits
// follows the stream's own precision, so a caller who needs exact values sets it beforehand.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::WriteObj(std::ostream& stream) const
{
    const Far::TopologyLevel& finest = refiner_->GetLevel(refiner_->GetMaxLevel());
    for (const Vector& v : refinedVertices_)
        stream << "v " << v[0] << " " << v[1] << " " << v[2] << std::endl;
    for (int f = 0; f < finest.GetNumFaces(); ++f)
    {
        stream << "f ";
        // OBJ counts vertices from 1, so a face with vertices 0, 1, 2 is written as "f 1 2 3".
        for (const int vertex : finest.GetFaceVertices(f))
            stream << vertex + 1 << " ";
        stream << std::endl;
    }
}

template <typename T>
void PolygonMeshRefiner<T>::CopyToMesh(IPolygonMeshT<T>& mesh, bool copyTextureChannels) const
{
    impl_->CopyToMesh(mesh, copyTextureChannels);
}

template <typename T>
void PolygonMeshRefiner<T>::WriteObj(std::ostream& stream) const
{
    impl_->WriteObj(stream);
}

// Instantiates the members defined up to this point, those of the nested RefinerImpl included, so
// these lines have to stay below the definitions. Another scalar type would need its own line.
template class PolygonMeshRefiner<float>;
template class PolygonMeshRefiner<double>;

} // namespace Talvor::Geometry
