/*
 * Computes polygon normals, u directions and full coordinate frames at points on a mesh surface,
 * for float and double. A frame query finds the point and its normal, picks an up vector, builds a
 * look-at transform from the three and then shifts its origin along the normal. Polygon queries
 * share a Context whose corner positions, normals and values are filled by Validate, so that call
 * has to come before any read of those lists. Overloads without a Context make one for the single
 * call, while loops and repeated queries can pass the same one along. Triangle queries read the
 * mesh directly and use no Context.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/SurfacePositionUtilities.h"
#include "Geometry/Native/VectorUtilities.h"

namespace Talvor::Geometry
{

namespace
{

// The normalised mean of the polygon's corner normals, read into the caller's buffer.
template <typename T>
Matrix<3, 1, T> PolygonNormal(const IPolygonMeshT<T>& mesh, int polygon, PolygonMeshQueryContextT<T>& context,
                              CornerBuffer<Matrix<3, 1, T>>& buffer)
{
    // A polygon without corners keeps the zero sum, which normalising turns into (1, 0, 0).
    const int n = mesh.GetPolygonVertexCount(polygon);
    Matrix<3, 1, T> sum = Matrix<3, 1, T>::Zero();
    if (n > 0)
    {
        const Span<Matrix<3, 1, T>> normals = buffer.Get(n);
        mesh.GetPolygonCornerNormals(polygon, 0, n, normals.data(), &context);
        for (const Matrix<3, 1, T>& normal : normals)
            sum += normal;
        sum /= static_cast<T>(n);
    }
    return Vector3Normalize(sum);
}

} // namespace

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetPolygonNormal(int polygon) const
{
    Context context;
    return GetPolygonNormal(polygon, context);
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetPolygonNormal(int polygon,
                                                                                     Context& context) const
{
    CornerBuffer<Vector> normals;
    return PolygonNormal(*meshConst_, polygon, context, normals);
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector> PolygonMeshUtilitiesT<T>::GetPolygonNormals(int first,
                                                                                                   int count) const
{
    // A count of -1 means up to the last polygon: with 10 polygons and first = 4 it becomes 6,
    // covering 4 to 9. Any other negative count becomes a huge size and makes reserve throw.
    if (count == -1)
        count = meshConst_->GetPolygonCount() - first;
    std::vector<Vector> result;
    result.reserve(static_cast<std::size_t>(count));
    // One context and one buffer serve the whole loop, so scratch memory is not set up again for
    // each polygon.
    Context context;
    CornerBuffer<Vector> normals;
    for (int i = first; i < first + count; ++i)
        result.push_back(PolygonNormal(*meshConst_, i, context, normals));
    return result;
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetUDirection(Span<const Vector> cornerPositions)
{
    const Span<const Vector>& p = cornerPositions;
    if (p.size() < 2)
        return Vector::Zero(); // no edge; frames then fall back to (1, 0, 0)
    // A quad averages its two opposite edges, corner 0 to 1 and corner 3 to 2. Edges (2, 0, 0) and
    // (3, 0, 0) give (2.5, 0, 0). The result is not normalised, so callers scale it themselves.
    if (p.size() == 4)
        return T(0.5) * ((p[1] - p[0]) + (p[2] - p[3]));
    return p[1] - p[0];
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetPolygonUDirection(int polygon,
                                                                                         Context& context) const
{
    context.Validate(*meshConst_, polygon, true, false);
    return GetUDirection(Span<const Vector>(context.cornerPositions));
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Transform
PolygonMeshUtilitiesT<T>::GetSurfacePositionTransform(const SurfacePosition& surfacePosition, const T* offset,
                                                      Context& context, Span<const Vector> upVectors) const
{
    const int polygon = surfacePosition.faceIndex;
    // Passing upVectors here is what makes cornerValues available for the up vector further down.
    if (!context.Validate(*meshConst_, polygon, true, true, 0, -1, upVectors))
        return Transform::Identity();

    const Vector2 uv = surfacePosition.surfaceCoordinate.template Cast<T>();
    Vector position;
    Vector normal;
    // With a refiner the point comes from the refined surface, and so does the normal unless
    // corner normals are asked for. Without one, both are interpolated from the corners.
    if (context.refiner != nullptr && !context.useCornerNormals)
        Detail::EvaluateRefinedSurface(*context.refiner, surfacePosition, true, position, normal);
    else
    {
        if (context.refiner != nullptr)
            Detail::EvaluateRefinedSurface(*context.refiner, surfacePosition, false, position, normal);
        else
            position = GetPointFromUvCoordinate(uv, Span<const Vector>(context.cornerPositions));
        if (context.cornerNormals.empty())
            normal = Vector(0, 0, 1);
        else
        {
            normal = GetPointFromUvCoordinate(uv, Span<const Vector>(context.cornerNormals));
            // Interpolation shortens unit normals: midway between (1, 0, 0) and (0, 1, 0) the
            // length is about 0.71. Unit length is restored so that the offset below is a true
            // distance.
            Vector3Normalize(normal);
        }
    }

    // GetPolygonUDirection validates the context again without normals or up vectors. That is
    // harmless here, since the normal is already computed and cornerValues is read only in the
    // other case.
    Vector up = upVectors.empty() ? GetPolygonUDirection(polygon, context)
                                  : GetPointFromUvCoordinate(uv, Span<const Vector>(context.cornerValues));
    // The limit applies to the squared length, so up vectors shorter than about 0.0032 are
    // replaced: 0.003 squares to 9e-6 and falls back, 0.004 squares to 1.6e-5 and is normalised.
    const T upLengthSquared = up[0] * up[0] + up[1] * up[1] + up[2] * up[2];
    if (upLengthSquared <= T(1e-5))
        up = Vector(1, 0, 0);
    else
        up /= SquareRootOfLengthSquared(upLengthSquared);

    Transform frame = Transform::LookAt(position, normal, up);
    RepairZeroColumns(frame);
    if (offset != nullptr)
        frame.SetColumn(3, frame.Column(3) + normal * *offset);
    // Negating the first axis alone flips the handedness of the frame and leaves its origin and
    // other axes unchanged.
    if (meshConst_->IsMirrored())
        for (int r = 0; r < 3; ++r)
            frame(r, 0) = -frame(r, 0);
    return frame;
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Transform
PolygonMeshUtilitiesT<T>::GetSurfacePositionTransform(const SurfacePosition& surfacePosition, const T* offset,
                                                      Span<const Vector> upVectors) const
{
    // Index -1 stands for no position and is answered before a context is built.
    if (surfacePosition.faceIndex == -1)
        return Transform::Identity();
    Context context;
    return GetSurfacePositionTransform(surfacePosition, offset, context, upVectors);
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Transform
PolygonMeshUtilitiesT<T>::GetTriangleSurfacePositionTransform(const TriangleSurfacePosition& trianglePosition,
                                                              const T* offset, bool upFromFirstEdge) const
{
    const int triangle = trianglePosition.triangleIndex;
    int indices[3];
    meshConst_->GetTriangleVertexIndices(triangle, 1, indices);
    Vector p[3];
    for (int k = 0; k < 3; ++k)
        meshConst_->GetVertexPositions(indices[k], 1, &p[k]);
    Vector n[3];
    meshConst_->GetTriangleCornerNormals(triangle, 0, 3, n);

    // The weights are used as given and must sum to 1 for the point to lie in the triangle's
    // plane; (0.5, 0.5, 0) is the middle of the first edge.
    const Vector w = trianglePosition.weights.template Cast<T>();
    const Vector position = w[0] * p[0] + w[1] * p[1] + w[2] * p[2];
    const Vector normal = NormalizedCopy<T>(w[0] * n[0] + w[1] * n[1] + w[2] * n[2]);
    // A first edge of zero length also ends up as (1, 0, 0).
    const Vector up = upFromFirstEdge ? NormalizedCopy<T>(p[1] - p[0]) : Vector(1, 0, 0);
    Transform frame = Transform::LookAt(position, normal, up);
    RepairZeroColumns(frame);
    if (offset != nullptr)
        frame.SetColumn(3, frame.Column(3) + normal * *offset);
    return frame;
}

// These must follow the definitions, because an explicit class instantiation emits only the
// members already defined at that point.
template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
