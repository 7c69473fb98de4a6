/*
 * Converts surface positions given on the mesh's triangles into positions on its polygons. A
 * position marked as lying off the surface skips the conversion; the others go through
 * ConvertTrianglePosition, which rebuilds the point in space and looks up its coordinate on the
 * polygon. The batch forms share two scratch vectors across their loop. One of them can then make
 * a second pass that measures the angle between the u directions of triangle and polygon, which
 * needs both the original inputs and the finished outputs.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"
#include "Geometry/Native/SurfacePositionUtilities.h"

#include <cmath>
#include <limits>

namespace Talvor::Geometry
{

namespace
{

// A position whose v lies below -0.1 is not on a face; it is passed on unchanged. The test is made in the
// coordinate's own single precision, so that the float and the double mesh agree on -0.1f itself.
bool IsPassedOn(const SurfacePosition& position)
{
    // A v of -1 is passed on, while -0.05 still counts as on the face, so small negative rounding
    // errors are converted normally.
    return position.surfaceCoordinate[1] < -0.1f;
}

template <typename T>
bool IsTriangleInRange(int triangle, int triangleCount)
{
    return triangle >= 0 && triangle < triangleCount;
}

} // namespace

// The triangle must be in range; both batch callers check this first. The weights and
// triangleCoordinate describe the same position, the latter being the weights of the second and
// third corner. The two vectors are scratch space whose old contents are overwritten, passed in so
// that a loop can reuse their memory.
template <typename T>
SurfacePosition PolygonMeshUtilitiesT<T>::ConvertTrianglePosition(int triangle, const Vector& weights,
                                                                  const Matrix<2, 1, float>& triangleCoordinate,
                                                                  T tolerance, std::vector<int>& cornerIndices,
                                                                  std::vector<Vector>& cornerPositions) const
{
    int polygon = -1;
    meshConst_->GetTrianglePolygonIndices(triangle, 1, &polygon);
    const int n = meshConst_->GetPolygonVertexCount(polygon);
    // A triangle polygon's triangle lists its corners in the polygon's order: the coordinate carries over.
    if (n == 3)
        return SurfacePosition{polygon, triangleCoordinate};

    cornerIndices.resize(static_cast<std::size_t>(n));
    cornerPositions.resize(static_cast<std::size_t>(n));
    if (n > 0)
        meshConst_->GetPolygonVertexIndices(polygon, 0, n, cornerIndices.data());
    for (int k = 0; k < n; ++k)
        meshConst_->GetVertexPositions(cornerIndices[static_cast<std::size_t>(k)], 1,
                                       &cornerPositions[static_cast<std::size_t>(k)]);

    // The triangle's own corners are needed besides the polygon's, because the weights refer to
    // them in the triangle's order.
    int corners[3];
    meshConst_->GetTriangleVertexIndices(triangle, 1, corners);
    Vector p[3];
    for (int k = 0; k < 3; ++k)
        meshConst_->GetVertexPositions(corners[k], 1, &p[k]);
    // On a unit square with triangle p0, p1, p2, the weights (0.5, 0.25, 0.25) give the point
    // (0.5, 0.25). Its bilinear coordinate is (0.5, 0.25), although the triangle coordinate was
    // (0.25, 0.25).
    const Vector point = weights[0] * p[0] + weights[1] * p[1] + weights[2] * p[2];
    const Vector2 uv = GetUvCoordinate(point, Span<const Vector>(cornerPositions), tolerance);
    return SurfacePosition{polygon, {static_cast<float>(uv[0]), static_cast<float>(uv[1])}};
}

// Runs the batch form on one element with the tolerance 0.35; the empty angle span skips the
// second pass.
template <typename T>
SurfacePosition PolygonMeshUtilitiesT<T>::ToPolygonSurfacePosition(const SurfacePosition& trianglePosition) const
{
    SurfacePosition result;
    ToPolygonSurfacePositions(Span<const SurfacePosition>(&trianglePosition, 1), Span<SurfacePosition>(&result, 1),
                              Span<float>(), T(0.35));
    return result;
}

// Positions that are passed on or name a triangle out of range are copied unchanged. The angles
// are optional, in radians, and are requested by a non-empty span. Both output spans may be longer
// than the input; their extra entries are not written.
template <typename T>
void PolygonMeshUtilitiesT<T>::ToPolygonSurfacePositions(Span<const SurfacePosition> positions,
                                                         Span<SurfacePosition> out, Span<float> angles,
                                                         T tolerance) const
{
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() >= positions.size(), "", "ToPolygonSurfacePositions");
    TALVOR_MESH_UTILITIES_REQUIRE(angles.empty() || angles.size() >= positions.size(), "", "ToPolygonSurfacePositions");
    const int triangleCount = meshConst_->GetTriangleCount();
    // The output may be the input: the angles need the inputs after the outputs are written.
    std::vector<SurfacePosition> inputs;
    if (!angles.empty())
        inputs.assign(positions.begin(), positions.end());

    std::vector<int> cornerIndices;
    std::vector<Vector> cornerPositions;
    for (int i = 0; i < positions.size(); ++i)
    {
        // Copied by value, since out[i] may be the same element.
        const SurfacePosition in = positions[i];
        if (IsPassedOn(in) || !IsTriangleInRange<T>(in.faceIndex, triangleCount))
        {
            out[i] = in;
            continue;
        }
        const T u = static_cast<T>(in.surfaceCoordinate[0]);
        const T v = static_cast<T>(in.surfaceCoordinate[1]);
        // The first weight is what u and v leave over: (0.25, 0.5) gives the weights (0.25, 0.25,
        // 0.5).
        out[i] = ConvertTrianglePosition(in.faceIndex, Vector(T(1) - u - v, u, v), in.surfaceCoordinate, tolerance,
                                         cornerIndices, cornerPositions);
    }
    if (angles.empty())
        return;

    Context context;
    for (int i = 0; i < positions.size(); ++i)
    {
        const SurfacePosition& t = inputs[static_cast<std::size_t>(i)];
        const SurfacePosition& s = out[i];
        // Every position skipped below keeps the angle 0. That includes triangle polygons, whose
        // coordinate was carried over and so has not turned.
        angles[i] = 0.0f;
        if (IsPassedOn(t) || !IsTriangleInRange<T>(t.faceIndex, triangleCount) || IsPassedOn(s) || s.faceIndex == -1 ||
            meshConst_->GetPolygonVertexCount(s.faceIndex) == 3)
            continue;

        int corners[3];
        meshConst_->GetTriangleVertexIndices(t.faceIndex, 1, corners);
        Vector p[3];
        for (int k = 0; k < 3; ++k)
            meshConst_->GetVertexPositions(corners[k], 1, &p[k]);
        const Vector triangleU = GetUDirection(Span<const Vector>(p));
        const Vector polygonU = GetPolygonUDirection(s.faceIndex, context);
        const Vector normal = GetSurfaceNormal(s, context);

        // Cosine of the angle between the two directions. Rounding can push it slightly past 1 or
        // -1, where acos would return NaN, hence the clamping below.
        T c = Dot(triangleU, polygonU) / (Length(polygonU) * Length(triangleU));
        if (std::isnan(c))
            c = T(1); // a zero-length direction: no measurable turn
        if (c < T(-1))
            c = T(-1);
        if (c >= T(1))
            c = T(1);
        T angle = std::acos(c);
        // acos yields 0 to pi without a side, so the cross product supplies the sign. With
        // triangleU along x, polygonU along y and the normal along z, the cross product points
        // along z and the angle is -pi/2.
        if (Dot(Cross(triangleU, polygonU), normal) > T(0))
            angle = -angle;
        angles[i] = static_cast<float>(angle);
    }
}

// Takes three explicit weights instead of a coordinate pair. A third weight below -0.5 marks a
// passed-on position whose u is packed into the other two. Unlike the coordinate form, an index
// out of range is replaced by -1 rather than kept.
template <typename T>
void PolygonMeshUtilitiesT<T>::ToPolygonSurfacePositions(Span<const TriangleSurfacePosition> positions,
                                                         Span<SurfacePosition> out, T tolerance) const
{
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() >= positions.size(), "", "ToPolygonSurfacePositions");
    const int triangleCount = meshConst_->GetTriangleCount();
    std::vector<int> cornerIndices;
    std::vector<Vector> cornerPositions;
    for (int i = 0; i < positions.size(); ++i)
    {
        const TriangleSurfacePosition& t = positions[i];
        const float w0 = t.weights[0];
        const float w1 = t.weights[1];
        const float w2 = t.weights[2];
        const auto regular = [](float w) { return !std::isnan(w) && w != std::numeric_limits<float>::infinity(); };
        if (regular(w0) && regular(w1) && regular(w2) && w2 < -0.5f)
        {
            // A passed-on position: w1 carries the integer part of u, w0 its fraction.
            const int k = static_cast<int>(w1);
            // The weights (0.25, 3, -1) unpack to u = 3.25. When w1 is below 1, u is just w0.
            float u = w0;
            if (k >= 1)
            {
                u = static_cast<float>(k) + w0;
                // The sum can round up to the next integer and so name the next corner: k = 4 with
                // w0 = 0.99999994 gives 5, which is stepped back to about 4.9999995.
                if (u == static_cast<float>(k + 1))
                    u = std::nextafter(u, 0.0f);
            }
            out[i] = SurfacePosition{t.triangleIndex, {u, -1.0f}};
            continue;
        }
        if (!IsTriangleInRange<T>(t.triangleIndex, triangleCount))
        {
            // The v of -1 makes this result count as passed on if it is converted again.
            out[i] = SurfacePosition{-1, {0.0f, -1.0f}};
            continue;
        }
        out[i] = ConvertTrianglePosition(t.triangleIndex, t.weights.template Cast<T>(), Matrix<2, 1, float>(w1, w2),
                                         tolerance, cornerIndices, cornerPositions);
    }
}

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
