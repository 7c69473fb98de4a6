#include "Geometry/Native/SurfacePositionUtilities.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "NativeTools/AssertionHandler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Talvor::Geometry
{

namespace
{

template <typename T>
Matrix<3, 1, T> QuadPoint(const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2,
                          const Matrix<3, 1, T>& c3, T u, T v)
{
    return (c0 + (c1 - c0) * u) * (T(1) - v) + (c3 + (c2 - c3) * u) * v;
}

template <typename T>
Matrix<3, 1, T> Centroid(const Matrix<3, 1, T>* corners, int count)
{
    Matrix<3, 1, T> sum = Matrix<3, 1, T>::Zero();
    for (int i = 0; i < count; ++i)
        sum += corners[i];
    return sum / static_cast<T>(count);
}

// The power of two nearest to the sub-quad's longer diagonal, as a reciprocal factor. Scaling by a power
// of two is exact, so unit-sized sub-quads are computed unchanged, and a scaled copy of a polygon holds
// its points in the same sub-quads as the original.
template <typename T>
T UnitScaleOf(const PolygonSubQuadCorners<T>& quad)
{
    const T diagonal =
        std::max(Length(Matrix<3, 1, T>(quad.q[2] - quad.q[0])), Length(Matrix<3, 1, T>(quad.q[3] - quad.q[1])));
    if (!(diagonal > T(0)) || !std::isfinite(diagonal))
        return T(1);
    const int exponent = static_cast<int>(std::lround(std::log2(static_cast<double>(diagonal))));
    return std::ldexp(T(1), -exponent);
}

} // namespace

template <typename T>
PolygonSubQuadCorners<T> PolygonSubQuad(const Matrix<3, 1, T>& centroid, Span<const Matrix<3, 1, T>> corners, int i)
{
    const int n = corners.size();
    const Matrix<3, 1, T>& corner = corners[i];
    const Matrix<3, 1, T>& next = corners[(i + 1) % n];
    const Matrix<3, 1, T>& previous = corners[(i + n - 1) % n];
    return {{corner, (corner + next) * T(0.5), centroid, (previous + corner) * T(0.5)}};
}

template <typename T>
Matrix<3, 1, T> GetPointFromUvCoordinate(const Matrix<2, 1, T>& uv, const Matrix<3, 1, T>* corners, int count,
                                         SubQuadScratch<T>* scratch)
{
    const T u = uv[0];
    const T v = uv[1];
    if (count == 3)
        return corners[0] * (T(1) - u - v) + corners[1] * u + corners[2] * v;
    if (count == 4)
        return QuadPoint(corners[0], corners[1], corners[2], corners[3], u, v);
    // Coordinates may come from outside (saved scenes): they must never index past the corners.
    if (count <= 0 || !std::isfinite(u))
        return Matrix<3, 1, T>::Zero();
    const T clamped = std::clamp(u, T(0), static_cast<T>(count));
    const T corner = std::min(std::floor(clamped), static_cast<T>(count - 1));
    const int i = static_cast<int>(corner);
    const T f = clamped - corner;
    const Matrix<3, 1, T> centroid = Centroid(corners, count);
    const PolygonSubQuadCorners<T> quad = PolygonSubQuad(centroid, Span<const Matrix<3, 1, T>>(corners, count), i);
    if (scratch != nullptr)
    {
        scratch->centroid = centroid;
        scratch->subQuad = quad;
    }
    return QuadPoint(quad.q[0], quad.q[1], quad.q[2], quad.q[3], f, v);
}

template <typename T>
Matrix<2, 1, T> GetUvCoordinate(const Matrix<3, 1, T>& point, Span<const Matrix<3, 1, T>> corners, T tolerance)
{
    const int n = corners.size();
    if (n == 3)
        return GetTriangleUvCoordinate(point, corners[0], corners[1], corners[2]);
    if (n == 4)
    {
        const Matrix<2, 1, T> uv =
            GetBilinearCoordinate(point, corners[0], corners[1], corners[2], corners[3], tolerance);
        if (uv[0] < T(0))
            return NearestQuadEdgeCoordinate(point, corners[0], corners[1], corners[2], corners[3]);
        return uv;
    }

    // (i + f, v) with f lowered off 1, so that the integer part stays i; past 256 corners the float spacing
    // exceeds the lowering, so the sum is kept below i + 1 as well.
    const auto inSubQuad = [](Matrix<2, 1, T> fv, int i)
    {
        const T lowering = static_cast<T>(1e-5f);
        if (T(1) - fv[0] < lowering)
            fv[0] -= lowering;
        const T next = static_cast<T>(i + 1);
        T u = fv[0] + static_cast<T>(i);
        if (u >= next)
            u = std::nextafter(next, T(0));
        return Matrix<2, 1, T>(u, fv[1]);
    };

    // The inside test is tolerant, so the thin sub-quads of polygons with many corners also pass points of
    // their neighbours. A sub-quad that holds the point by its bilinear coordinate therefore wins over
    // earlier ones that only passed the inside test; failing that, the nearest outline point of those wins.
    int nearestQuad = -1;
    Matrix<2, 1, T> nearestEdge;
    T nearestDistance = T(0);
    if (n > 0)
    {
        const Matrix<3, 1, T> centroid = Centroid(corners.data(), n);
        for (int i = 0; i < n; ++i)
        {
            PolygonSubQuadCorners<T> quad = PolygonSubQuad(centroid, corners, i);
            // The inside test's tolerance is a length to the fourth power: test at unit size.
            const T scale = UnitScaleOf(quad);
            for (Matrix<3, 1, T>& q : quad.q)
                q *= scale;
            const Matrix<3, 1, T> p = point * scale;
            if (!PointInQuad(p, quad.q[0], quad.q[1], quad.q[2], quad.q[3], tolerance))
                continue;
            const Matrix<2, 1, T> fv = GetBilinearCoordinate(p, quad.q[0], quad.q[1], quad.q[2], quad.q[3], tolerance);
            if (!(fv[0] < T(0)))
                return inSubQuad(fv, i);
            const Matrix<2, 1, T> edge = NearestQuadEdgeCoordinate(p, quad.q[0], quad.q[1], quad.q[2], quad.q[3]);
            const T distance = LengthSquared(Matrix<3, 1, T>(
                                   p - QuadPoint(quad.q[0], quad.q[1], quad.q[2], quad.q[3], edge[0], edge[1]))) /
                               (scale * scale);
            // Only a clearly nearer outline replaces an earlier one: ties keep the lower corner index.
            if (nearestQuad < 0 || distance < nearestDistance * T(0.998))
            {
                nearestQuad = i;
                nearestEdge = edge;
                nearestDistance = distance;
            }
        }
    }
    if (nearestQuad >= 0)
        return inSubQuad(nearestEdge, nearestQuad);
    ReportAssertionFailure(GetAssertionHandler(),
                           Log::SourceLocation(__FILE__, "Talvor::Geometry::GetUvCoordinate", __LINE__), nullptr, "");
    throw std::logic_error("Assert failed");
}

template <typename T>
void ConvertSurfacePositions(const IPolygonMeshT<T>& mesh, Span<const SurfacePosition> positions,
                             Matrix<3, 1, T>* results, bool keepInvalid, const GatherCornerValues<T>* gatherValues,
                             const PolygonCornerIndices<T>* cornerIndices, const PolygonCornerValues<T>* cornerValues)
{
    if (cornerValues == nullptr)
        TALVOR_REQUIRE(gatherValues != nullptr, "");

    const int polygonCount = mesh.GetPolygonCount();
    std::vector<int> indices;
    std::vector<Matrix<3, 1, T>> values;
    for (int p = 0; p < positions.size(); ++p)
    {
        const SurfacePosition& position = positions[p];
        Matrix<3, 1, T>& result = results[p];
        const Matrix<2, 1, T> uv = position.surfaceCoordinate.template Cast<T>();
        const int face = position.faceIndex;
        int k = 0;
        // Measured in the coordinate's own single precision, so that float and double meshes agree on -0.1f.
        const bool valid = !(position.surfaceCoordinate[1] < -0.1f) &&
                           static_cast<unsigned>(face) < static_cast<unsigned>(polygonCount) &&
                           (k = mesh.GetPolygonVertexCount(face)) >= 1;
        if (!valid)
        {
            if (!keepInvalid)
                result = Matrix<3, 1, T>::Zero();
            continue;
        }

        values.resize(static_cast<std::size_t>(k));
        if (cornerValues != nullptr)
            (*cornerValues)(face, Span<Matrix<3, 1, T>>(values));
        else
        {
            indices.resize(static_cast<std::size_t>(k));
            if (cornerIndices != nullptr)
                (*cornerIndices)(face, Span<int>(indices));
            else
                mesh.GetPolygonVertexIndices(face, 0, k, indices.data());
            (*gatherValues)(Span<const int>(indices), Span<Matrix<3, 1, T>>(values));
        }
        result = GetPointFromUvCoordinate<T>(uv, values.data(), k, nullptr);
    }
}

#define TALVOR_INSTANTIATE_SURFACE_POSITION_UTILITIES(T)                                                               \
    template PolygonSubQuadCorners<T> PolygonSubQuad(const Matrix<3, 1, T>&, Span<const Matrix<3, 1, T>>, int);        \
    template Matrix<3, 1, T> GetPointFromUvCoordinate(const Matrix<2, 1, T>&, const Matrix<3, 1, T>*, int,             \
                                                      SubQuadScratch<T>*);                                             \
    template Matrix<2, 1, T> GetUvCoordinate(const Matrix<3, 1, T>&, Span<const Matrix<3, 1, T>>, T);                  \
    template void ConvertSurfacePositions(const IPolygonMeshT<T>&, Span<const SurfacePosition>, Matrix<3, 1, T>*,      \
                                          bool, const GatherCornerValues<T>*, const PolygonCornerIndices<T>*,          \
                                          const PolygonCornerValues<T>*);

TALVOR_INSTANTIATE_SURFACE_POSITION_UTILITIES(float)
TALVOR_INSTANTIATE_SURFACE_POSITION_UTILITIES(double)

#undef TALVOR_INSTANTIATE_SURFACE_POSITION_UTILITIES

} // namespace Talvor::Geometry
