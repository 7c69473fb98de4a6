/*
 * Evaluates positions, normals, texture coordinates and data values at points on a mesh surface,
 * and gathers raw vertex and texture-coordinate arrays. A single lookup loads one polygon's corner
 * values into a Context and interpolates them with GetPointFromUvCoordinate. The list forms with a
 * skipInvalid flag hand callbacks for corner values to ConvertSurfacePositions instead. Triangle
 * positions go through CollectAtTriangles, which blends three corners by weight. For polygon
 * positions, the overloads that return a vector allocate zeros and forward to the Span overloads,
 * which need an output as long as the input.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/SurfacePositionUtilities.h"

#include <algorithm>

namespace Talvor::Geometry
{

// --- single values

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector
PolygonMeshUtilitiesT<T>::GetSurfacePoint(const SurfacePosition& surfacePosition, Context& context) const
{
    // The corner positions in the context are read only after Validate has accepted the face. The
    // two flags choose what is loaded, positions here and normals in GetSurfaceNormal, which
    // passes them the other way round. A rejected face yields the zero vector, which a caller
    // cannot tell from a real point at the origin.
    if (!context.Validate(*meshConst_, surfacePosition.faceIndex, true, false))
        return Vector::Zero();
    return GetPointFromUvCoordinate(surfacePosition.surfaceCoordinate.template Cast<T>(),
                                    Span<const Vector>(context.cornerPositions));
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector
PolygonMeshUtilitiesT<T>::GetSurfacePoint(const SurfacePosition& surfacePosition) const
{
    // This context lives for one call, so nothing loaded here carries over to the next; loops do
    // better with the overload that takes a context.
    Context context;
    return GetSurfacePoint(surfacePosition, context);
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector
PolygonMeshUtilitiesT<T>::GetSurfaceNormal(const SurfacePosition& surfacePosition, Context& context) const
{
    if (!context.Validate(*meshConst_, surfacePosition.faceIndex, false, true))
        return Vector::Zero();
    return GetPointFromUvCoordinate(surfacePosition.surfaceCoordinate.template Cast<T>(),
                                    Span<const Vector>(context.cornerNormals));
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector
PolygonMeshUtilitiesT<T>::GetSurfaceTextureCoordinate(int channel, const SurfacePosition& surfacePosition,
                                                      Context& context) const
{
    // Face and channel are both tested first because the result of ValidateChannel is not looked
    // at below. A negative channel is turned away before the mesh is asked about it.
    if (!IsValidSurfacePosition(surfacePosition) || channel < 0 || !meshConst_->HasTextureChannel(channel))
        return Vector::Zero();
    context.ValidateChannel(*meshConst_, surfacePosition.faceIndex, channel);
    return GetPointFromUvCoordinate(surfacePosition.surfaceCoordinate.template Cast<T>(),
                                    Span<const Vector>(context.cornerTextureCoordinates));
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector
PolygonMeshUtilitiesT<T>::GetSurfaceDataValue(int channel, const SurfacePosition& surfacePosition,
                                              Context& context) const
{
    // Data channels are numbered from 0 to the count minus 1: with two channels, 0 and 1 pass
    // while 2 gives the zero vector.
    if (!IsValidSurfacePosition(surfacePosition) || channel < 0 || channel >= meshConst_->GetDataChannelCount())
        return Vector::Zero();
    context.ValidateChannelValues(*meshConst_, surfacePosition.faceIndex, channel);
    return GetPointFromUvCoordinate(surfacePosition.surfaceCoordinate.template Cast<T>(),
                                    Span<const Vector>(context.cornerDataValues));
}

// --- lists through one shared context

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfacePoints(Span<const SurfacePosition> positions) const
{
    std::vector<Vector> result(static_cast<std::size_t>(positions.size()));
    // One context serves the whole list, so its corner arrays carry over from one position to the
    // next. Entry i belongs to position i, and a rejected position leaves a zero there rather than
    // shortening the list.
    Context context;
    for (int i = 0; i < positions.size(); ++i)
        result[static_cast<std::size_t>(i)] = GetSurfacePoint(positions[i], context);
    return result;
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfaceNormals(Span<const SurfacePosition> positions) const
{
    std::vector<Vector> result(static_cast<std::size_t>(positions.size()));
    Context context;
    for (int i = 0; i < positions.size(); ++i)
        result[static_cast<std::size_t>(i)] = GetSurfaceNormal(positions[i], context);
    return result;
}

// --- lists that skip or zero invalid positions

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfacePoints(Span<const SurfacePosition> positions, bool skipInvalid) const
{
    // The zero fill gives a defined value to an entry that the conversion does not write. The
    // result has one entry per position even with skipInvalid set, unlike the overload for
    // triangle positions, which drops entries.
    std::vector<Vector> result(static_cast<std::size_t>(positions.size()), Vector::Zero());
    GetSurfacePoints(positions, Span<Vector>(result), skipInvalid);
    return result;
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GetSurfacePoints(Span<const SurfacePosition> positions, Span<Vector> out,
                                                bool skipInvalid) const
{
    // The length has to be compared here, since only the bare pointer out.data() is passed on.
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() == positions.size(), "", "GetSurfacePoints");
    const IPolygonMeshT<T>& mesh = *meshConst_;
    // Turns vertex indices into positions, one mesh call per index because a polygon's corners
    // need not be consecutive vertices. The conversion receives the address of this local, so it
    // has to stay alive until that call returns.
    const GatherCornerValues<T> gather = [&mesh](Span<const int> indices, Span<Vector> values)
    {
        for (int k = 0; k < indices.size(); ++k)
            mesh.GetVertexPositions(indices[k], 1, &values[k]);
    };
    ConvertSurfacePositions<T>(mesh, positions, out.data(), skipInvalid, &gather, nullptr, nullptr);
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfaceNormals(Span<const SurfacePosition> positions, bool skipInvalid) const
{
    std::vector<Vector> result(static_cast<std::size_t>(positions.size()), Vector::Zero());
    GetSurfaceNormals(positions, Span<Vector>(result), skipInvalid);
    return result;
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GetSurfaceNormals(Span<const SurfacePosition> positions, Span<Vector> out,
                                                 bool skipInvalid) const
{
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() == positions.size(), "", "GetSurfaceNormals");
    const IPolygonMeshT<T>& mesh = *meshConst_;
    // Captured by reference in the callback below, so the same context is reused for each polygon
    // and must be declared before the conversion runs.
    Context context;
    // Normals are asked for by polygon and corner, not by vertex index, so the callback that fills
    // corner values directly is passed and both index-based ones stay null. The size of values
    // tells how many corners to fetch.
    const PolygonCornerValues<T> cornerNormals = [&mesh, &context](int polygon, Span<Vector> values)
    { mesh.GetPolygonCornerNormals(polygon, 0, values.size(), values.data(), &context); };
    ConvertSurfacePositions<T>(mesh, positions, out.data(), skipInvalid, nullptr, nullptr, &cornerNormals);
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfaceTextureCoordinates(int channel, Span<const SurfacePosition> positions,
                                                       bool skipInvalid) const
{
    std::vector<Vector> result(static_cast<std::size_t>(positions.size()), Vector::Zero());
    GetSurfaceTextureCoordinates(channel, positions, Span<Vector>(result), skipInvalid);
    return result;
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GetSurfaceTextureCoordinates(int channel, Span<const SurfacePosition> positions,
                                                            Span<Vector> out, bool skipInvalid) const
{
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() == positions.size(), "", "GetSurfaceTextureCoordinates");
    const IPolygonMeshT<T>& mesh = *meshConst_;
    // Texture coordinates have an index of their own per polygon corner, so one vertex can carry
    // different coordinates in neighbouring polygons. This callback supplies those indices, and
    // gather below resolves them within the same channel.
    const PolygonCornerIndices<T> cornerIndices = [&mesh, channel](int polygon, Span<int> indices)
    {
        for (int k = 0; k < indices.size(); ++k)
            indices[k] = mesh.GetPolygonTextureCoordinateIndex(channel, polygon, k);
    };
    const GatherCornerValues<T> gather = [&mesh, channel](Span<const int> indices, Span<Vector> values)
    {
        for (int k = 0; k < indices.size(); ++k)
            mesh.GetTextureCoordinates(channel, indices[k], 1, &values[k]);
    };
    ConvertSurfacePositions<T>(mesh, positions, out.data(), skipInvalid, &gather, &cornerIndices, nullptr);
}

template <typename T>
bool PolygonMeshUtilitiesT<T>::GetSurfaceTextureCoordinates(int channel, Span<const SurfacePosition> positions,
                                                            Span<Vector> out) const
{
    // The channel is tested before the lengths, so a missing channel returns false and leaves out
    // untouched.
    if (!meshConst_->HasTextureChannel(channel))
        return false;
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() == positions.size(), "", "GetSurfaceTextureCoordinates");
    // Values are built in a zeroed buffer and copied at the end. Positions skipped as invalid
    // therefore overwrite out with zero instead of keeping its old contents, and an exception
    // during the conversion leaves out as it was.
    std::vector<Vector> values(static_cast<std::size_t>(out.size()), Vector::Zero());
    GetSurfaceTextureCoordinates(channel, positions, Span<Vector>(values), true);
    std::copy(values.begin(), values.end(), out.begin());
    return true;
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GetSurfaceDataValues(int channel, Span<const SurfacePosition> positions,
                                                    Span<Vector> out, bool skipInvalid) const
{
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() == positions.size(), "", "GetSurfaceDataValues");
    const IPolygonMeshT<T>& mesh = *meshConst_;
    // Data values are fetched per polygon corner like the normals, so again only the direct
    // callback is passed.
    const PolygonCornerValues<T> dataValues = [&mesh, channel](int polygon, Span<Vector> values)
    { mesh.GetPolygonDataValues(polygon, channel, 0, values.size(), values.data()); };
    ConvertSurfacePositions<T>(mesh, positions, out.data(), skipInvalid, nullptr, nullptr, &dataValues);
}

// --- lists at triangle positions

namespace
{

// Appends value(position) for each position on a triangle of the triangulation; others append zero
// unless skipped.
template <typename T, typename Value>
std::vector<Matrix<3, 1, T>> CollectAtTriangles(const IPolygonMeshT<T>& mesh,
                                                Span<const TriangleSurfacePosition> positions, bool skipInvalid,
                                                Value&& value)
{
    std::vector<Matrix<3, 1, T>> result;
    // The number of positions is an upper bound; with skipInvalid the result can be shorter, and
    // its indices then no longer match those of the input.
    result.reserve(static_cast<std::size_t>(positions.size()));
    const int triangleCount = mesh.GetTriangleCount();
    for (const TriangleSurfacePosition& position : positions)
    {
        if (position.triangleIndex < 0 || position.triangleIndex >= triangleCount)
        {
            // On a mesh of 4 triangles, positions on triangles 0, 9 and 1 give three entries with
            // a zero in the middle, or just two entries when invalid ones are skipped.
            if (!skipInvalid)
                result.push_back(Matrix<3, 1, T>::Zero());
            continue;
        }
        result.push_back(value(position.triangleIndex, position.weights.template Cast<T>()));
    }
    return result;
}

} // namespace

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfacePoints(Span<const TriangleSurfacePosition> positions, bool skipInvalid) const
{
    // GetTrianglePoint does not test its triangle index; CollectAtTriangles has done so before it
    // calls the lambda.
    return CollectAtTriangles<T>(*meshConst_, positions, skipInvalid,
                                 [this](int triangle, const Vector& weights)
                                 { return GetTrianglePoint(triangle, weights); });
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfaceNormals(Span<const TriangleSurfacePosition> positions, bool skipInvalid) const
{
    const IPolygonMeshT<T>& mesh = *meshConst_;
    return CollectAtTriangles<T>(mesh, positions, skipInvalid,
                                 [&mesh](int triangle, const Vector& weights)
                                 {
                                     int indices[3];
                                     mesh.GetTriangleVertexIndices(triangle, 1, indices);
                                     Vector sum = Vector::Zero();
                                     for (int k = 0; k < 3; ++k)
                                     {
                                         Vector normal;
                                         mesh.GetVertexNormals(indices[k], 1, &normal);
                                         // Each vertex normal is brought to unit length first, so
                                         // that only the weights decide its share in the blend.
                                         sum += weights[k] * Vector3Normalize(normal);
                                     }
                                     // The blend is not normalized again: weights 0.5, 0.5 and 0
                                     // on two perpendicular unit normals give a vector of length
                                     // about 0.707.
                                     return sum;
                                 });
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetSurfaceTextureCoordinates(int channel, Span<const TriangleSurfacePosition> positions,
                                                       bool skipInvalid) const
{
    const IPolygonMeshT<T>& mesh = *meshConst_;
    return CollectAtTriangles<T>(
        mesh, positions, skipInvalid,
        [&mesh, channel](int triangle, const Vector& weights)
        {
            // These are indices into the channel's coordinates, not vertex indices; entry k
            // belongs to the triangle corner that weights[k] weighs.
            const std::array<int, 3> indices = mesh.GetTriangleTextureCoordinateIndices(channel, triangle);
            Vector sum = Vector::Zero();
            for (int k = 0; k < 3; ++k)
            {
                Vector coordinate;
                mesh.GetTextureCoordinates(channel, indices[static_cast<std::size_t>(k)], 1, &coordinate);
                sum += weights[k] * coordinate;
            }
            return sum;
        });
}

// --- whole-mesh gathers and small helpers

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector> PolygonMeshUtilitiesT<T>::GetVertexPositions(int first,
                                                                                                    int count) const
{
    // A count of -1 means all vertices from first to the end: with 10 vertices and first 4, six
    // positions are returned.
    if (count == -1)
        count = meshConst_->GetVertexCount() - first;
    std::vector<Vector> positions(static_cast<std::size_t>(count));
    if (count > 0)
        meshConst_->GetVertexPositions(first, count, positions.data());
    return positions;
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetVertexNormals(const std::vector<IndexRange>& selection) const
{
    std::vector<Vector> normals;
    // An empty selection means the whole mesh, whereas a selection whose ranges are all inactive
    // gives an empty result.
    if (selection.empty())
    {
        const int n = meshConst_->GetVertexCount();
        normals.resize(static_cast<std::size_t>(n));
        if (n > 0)
            meshConst_->GetVertexNormals(0, n, normals.data());
        return normals;
    }

    const auto appendOne = [this, &normals](int index)
    {
        Vector normal;
        meshConst_->GetVertexNormals(index, 1, &normal);
        normals.push_back(normal);
    };
    for (const IndexRange& range : selection)
    {
        if (!range.active)
            continue;
        // An explicit index list takes precedence over start, end and step. Its order and
        // duplicates are kept in the output.
        if (!range.indices.empty())
        {
            for (const int index : range.indices)
                appendOne(index);
            continue;
        }
        // A step of 0 or below -1 would never reach the end of the run.
        TALVOR_MESH_UTILITIES_REQUIRE(range.step == -1 || range.step > 0, "", "GetVertexNormals");
        // The end is inclusive, so a run with end equal to start still yields one normal and only
        // a smaller end is empty.
        if (range.end < range.start)
            continue;
        // Step -1 is handled like step 1, an ascending run without gaps that one mesh call can
        // fetch: start 3 and end 7 give 5 normals.
        if (range.step == -1 || range.step == 1)
        {
            const int count = range.end - range.start + 1;
            // The old size is kept as an offset, and data() is called only after the resize, which
            // may move the storage.
            const std::size_t offset = normals.size();
            normals.resize(offset + static_cast<std::size_t>(count));
            meshConst_->GetVertexNormals(range.start, count, normals.data() + offset);
            continue;
        }
        // The wide counter lets the last addition pass the largest int without overflow. Start 2,
        // end 9 and step 3 visit 2, 5 and 8.
        for (long long index = range.start; index <= range.end; index += range.step)
            appendOne(static_cast<int>(index));
    }
    return normals;
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetTextureCoordinates(int channel) const
{
    const int n = meshConst_->GetTextureCoordinateCount(channel);
    std::vector<Vector> coordinates(static_cast<std::size_t>(n));
    if (n > 0)
        meshConst_->GetTextureCoordinates(channel, 0, n, coordinates.data());
    return coordinates;
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GetTextureCoordinates(int channel, Span<const int> indices, Span<Vector> out) const
{
    TALVOR_MESH_UTILITIES_REQUIRE(out.size() == indices.size(), "", "GetTextureCoordinates");
    // Indices may come in any order and repeat, so each one is fetched alone into the slot of the
    // same number.
    for (int i = 0; i < indices.size(); ++i)
        meshConst_->GetTextureCoordinates(channel, indices[i], 1, &out[i]);
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetPolygonCornerPosition(int polygon,
                                                                                             int corner) const
{
    // Two lookups are needed: the corner gives a vertex index, and that index gives the position.
    int vertex = 0;
    meshConst_->GetPolygonVertexIndices(polygon, corner, 1, &vertex);
    Vector position;
    meshConst_->GetVertexPositions(vertex, 1, &position);
    return position;
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetTrianglePoint(int triangle,
                                                                                     const Vector& weights) const
{
    int indices[3];
    meshConst_->GetTriangleVertexIndices(triangle, 1, indices);
    Vector p[3];
    for (int k = 0; k < 3; ++k)
        meshConst_->GetVertexPositions(indices[k], 1, &p[k]);
    // The weights are used as given. With a sum of 1 the result lies in the triangle's plane: (1,
    // 0, 0) is the first corner and (0.5, 0.5, 0) the middle of the first edge.
    return weights[0] * p[0] + weights[1] * p[1] + weights[2] * p[2];
}

template <typename T>
bool PolygonMeshUtilitiesT<T>::IsValidSurfacePosition(const SurfacePosition& surfacePosition) const
{
    // The unsigned cast covers both bounds in one comparison, as -1 becomes 4294967295 and exceeds
    // any polygon count. A mesh without polygons rejects every index. The surface coordinate
    // itself is not examined.
    return static_cast<unsigned>(surfacePosition.faceIndex) < static_cast<unsigned>(meshConst_->GetPolygonCount());
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GatherByIndex(Span<const int> indices, std::vector<Vector>& output,
                                             const std::vector<Vector>& source, bool append)
{
    // With 4 values in output and 3 indices, appending keeps the 4 and ends with 7; otherwise
    // writing starts at 0 and the resize leaves exactly 3.
    const std::size_t start = append ? output.size() : 0;
    output.resize(start + static_cast<std::size_t>(indices.size()));
    for (int k = 0; k < indices.size(); ++k)
        output[start + static_cast<std::size_t>(k)] = source[static_cast<std::size_t>(indices[k])];
}

// The member templates are defined in a source file, so other source files can link against them
// only for the scalar types instantiated here.
template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
