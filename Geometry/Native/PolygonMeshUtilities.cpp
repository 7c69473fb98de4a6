/*
 * Copies and appends polygon meshes, flattens corner indices, averages corners and derives vertex
 * tangents, going through the mesh interface for all reads and writes. CopyFrom empties the
 * destination, writes the vertices and leaves polygons, attributes and texture coordinates to
 * AppendPolygons, which relies on the vertices being in place. GetVertexTangents picks a method,
 * and an empty result means that the method gives no tangents of its own. The tangent builders
 * share one pattern: read positions in bulk, add edge directions per vertex, then divide by the
 * number of contributions. Writing members check mesh_ before they change anything.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogLevel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Talvor::Geometry
{

namespace
{

// Whether an index read from the mesh addresses one of size entries.
inline bool IsIndexBelow(int index, std::size_t size)
{
    // With size 0 no index passes, so an empty array is never addressed.
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Every element within 1e-6 of the identity transform's.
template <typename T>
bool IsNearIdentity(const Matrix<3, 4, T>& transform)
{
    // Column 3 holds the translation; row never equals column there, so its expected value is 0.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
        {
            const double difference = static_cast<double>(transform(row, column) - (row == column ? T(1) : T(0)));
            // Written as a negated range test so that a NaN element fails it: such a transform
            // does not count as near the identity. A difference of exactly 1e-6 fails too.
            if (!(-1e-6 < difference && difference < 1e-6))
                return false;
        }
    return true;
}

} // namespace

// --- indices, centres, positions

template <typename T>
std::vector<int> PolygonMeshUtilitiesT<T>::GetPolygonVertexIndices() const
{
    const int polygonCount = meshConst_->GetPolygonCount();
    std::vector<int> indices;
    // Four corners per polygon is only a capacity estimate; polygons with more corners still fit
    // because the vector grows.
    indices.reserve(4 * static_cast<std::size_t>(polygonCount));
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        const std::size_t offset = indices.size();
        // Each polygon's block starts where the previous one ended. Corner counts 4 and 3 give
        // offsets 0 and 4 and 7 indices in total; a polygon without corners adds nothing, so a
        // caller needs the corner counts to find the blocks again.
        indices.resize(offset + static_cast<std::size_t>(n));
        if (n > 0)
            meshConst_->GetPolygonVertexIndices(i, 0, n, indices.data() + offset);
    }
    return indices;
}

template <typename T>
std::vector<int> PolygonMeshUtilitiesT<T>::GetTextureCoordinateIndices(int channel) const
{
    const int polygonCount = meshConst_->GetPolygonCount();
    std::vector<int> indices;
    indices.reserve(4 * static_cast<std::size_t>(polygonCount));
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        // Exactly one entry per corner is pushed, so entry k belongs to the same corner as entry k
        // of GetPolygonVertexIndices and the two lists can be walked together.
        for (int j = 0; j < n; ++j)
            indices.push_back(meshConst_->GetPolygonTextureCoordinateIndex(channel, i, j));
    }
    return indices;
}

template <typename T>
typename PolygonMeshUtilitiesT<T>::Vector PolygonMeshUtilitiesT<T>::GetPolygonCenter(int polygon,
                                                                                     Context& context) const
{
    // Must run before cornerPositions is read: it brings the context to this polygon. The
    // reference below points into the context, so its contents hold only until the context is used
    // for another polygon.
    context.Validate(*meshConst_, polygon, true, false);
    const std::vector<Vector>& corners = context.cornerPositions;
    // Keeps the division below from dividing by zero.
    if (corners.empty())
        return Vector::Zero();
    Vector sum = Vector::Zero();
    for (const Vector& corner : corners)
        sum += corner;
    // This is the mean of the corners, not the centroid of the area: extra corners along one edge
    // pull it toward that edge. Corners (0,0,0), (2,0,0), (2,2,0), (0,2,0) sum to (4,4,0) and give
    // (1,1,0).
    return sum / static_cast<T>(corners.size());
}

template <typename T>
void PolygonMeshUtilitiesT<T>::AssignVertexPositions(Span<const Vector> positions, int start)
{
    TALVOR_MESH_UTILITIES_REQUIRE(mesh_ != nullptr, "", "AssignVertexPositions");
    // The count is set, not just raised: with 10 vertices, start 2 and 3 positions the mesh ends
    // with 5. Polygons are not touched, so the caller must see to it that their corner indices
    // stay below the new count.
    mesh_->SetVertexCount(start + positions.size());
    mesh_->SetVertexPositions(start, positions.size(), positions.data());
}

// --- copy and append

template <typename T>
void PolygonMeshUtilitiesT<T>::CopyFrom(const IPolygonMeshT<T>& source, const Transform* transform)
{
    TALVOR_MESH_UTILITIES_REQUIRE(mesh_ != nullptr, "", "CopyFrom");
    // Clearing comes before any read of the source, so the source must not be this same mesh.
    // Dropping the channels as well lets AppendPolygons start from no coordinates and keep the
    // source's texture indices unshifted.
    mesh_->SetPolygonCount(0, 0);
    mesh_->SetVertexCount(0);
    mesh_->SetTextureChannelCount(0);

    const int n = source.GetVertexCount();
    std::vector<Vector> positions(static_cast<std::size_t>(n));
    if (n > 0)
        source.GetVertexPositions(0, n, positions.data());

    // Copying through the identity must give bit-identical positions, so a near-identity is not applied.
    if (transform != nullptr && !IsNearIdentity(*transform))
    {
        const Transform& m = *transform;
        // Each range writes only its own entries, so no locking is needed. The lambda holds
        // references to locals, and the positions are used right after, so all ranges must have
        // finished when ParallelFor returns.
        ParallelFor(0, n,
                    [&positions, &m](int first, int last)
                    {
                        for (int i = first; i < last; ++i)
                            positions[static_cast<std::size_t>(i)] = m * positions[static_cast<std::size_t>(i)];
                    });
    }

    // Vertices go in before the polygons because AppendPolygons copies corner indices as they are;
    // they are right only when source vertex i is vertex i here.
    mesh_->SetVertexCount(n);
    mesh_->SetVertexPositions(0, n, positions.data());
    AppendPolygons(source);
}

// Adds no vertices and does not shift vertex indices: the mesh must already hold the source's
// vertices under the same numbers.
template <typename T>
void PolygonMeshUtilitiesT<T>::AppendPolygons(const IPolygonMeshT<T>& source)
{
    TALVOR_MESH_UTILITIES_REQUIRE(mesh_ != nullptr, "", "AppendPolygons");
    // Read before the polygon count grows; source polygon i becomes polygon first + i throughout.
    const int first = mesh_->GetPolygonCount();
    const int count = source.GetPolygonCount();
    mesh_->SetPolygonCount(first + count, 4);

    std::vector<int> counts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        counts[static_cast<std::size_t>(i)] = source.GetPolygonVertexCount(i);
    // The corner counts must be set before any corner index is written, since they decide how many
    // corners each new polygon has. The counts list is kept for the texture loops below.
    mesh_->SetPolygonVertexCounts(Span<const int>(counts), first);

    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
    {
        const int n = counts[static_cast<std::size_t>(i)];
        indices.resize(static_cast<std::size_t>(n));
        if (n == 0)
            continue;
        source.GetPolygonVertexIndices(i, 0, n, indices.data());
        mesh_->SetPolygonVertexIndices(first + i, 0, n, indices.data());
    }

    if (source.HasPolygonAttribute())
        for (int i = 0; i < count; ++i)
            mesh_->SetPolygonAttribute(first + i, source.GetPolygonAttribute(i));

    // A source with fewer channels must not take the destination's texture coordinates away: such
    // channels stay, and the appended corners there point at one added zero coordinate.
    const int sourceChannels = source.GetTextureChannelCount();
    // With 1 source channel and 3 here, 3 remain: channel 0 receives the source's coordinates,
    // channels 1 and 2 the added zero coordinate.
    const int channels = std::max(sourceChannels, mesh_->GetTextureChannelCount());
    mesh_->SetTextureChannelCount(channels);
    std::vector<Vector> coordinates;
    for (int c = 0; c < channels; ++c)
    {
        // Taken before the channel grows: it is both the old count and the index of the first
        // coordinate added.
        const int old = mesh_->GetTextureCoordinateCount(c);
        if (c >= sourceChannels)
        {
            // Without new polygons nothing would refer to the zero coordinate, so none is added.
            if (count == 0)
                continue;
            const Vector zero = Vector::Zero();
            mesh_->SetTextureCoordinateCount(c, old + 1);
            mesh_->SetTextureCoordinates(c, old, 1, &zero);
            for (int i = 0; i < count; ++i)
            {
                const int n = counts[static_cast<std::size_t>(i)];
                // Every corner of the polygon gets the index of the zero coordinate just written.
                indices.assign(static_cast<std::size_t>(n), old);
                if (n > 0)
                    mesh_->SetPolygonTextureCoordinateIndices(c, first + i, 0, n, indices.data());
            }
            continue;
        }

        const int added = source.GetTextureCoordinateCount(c);
        if (added > 0)
        {
            mesh_->SetTextureCoordinateCount(c, old + added);
            coordinates.resize(static_cast<std::size_t>(added));
            source.GetTextureCoordinates(c, 0, added, coordinates.data());
            mesh_->SetTextureCoordinates(c, old, added, coordinates.data());
        }
        // Runs even when the source channel has no coordinates, so the corner indices are still
        // carried over.
        for (int i = 0; i < count; ++i)
        {
            const int n = counts[static_cast<std::size_t>(i)];
            indices.resize(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j)
                indices[static_cast<std::size_t>(j)] = source.GetPolygonTextureCoordinateIndex(c, i, j);
            // Source coordinate k now sits at old + k: with 10 coordinates already present, index
            // 3 becomes 13. At old = 0 the shift would change nothing.
            if (old > 0)
                OffsetIndices(Span<int>(indices), old);
            if (n > 0)
                mesh_->SetPolygonTextureCoordinateIndices(c, first + i, 0, n, indices.data());
        }
    }
}

// --- vertex tangents

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector>
PolygonMeshUtilitiesT<T>::GetVertexTangents(VertexTangentMethod method) const
{
    switch (method)
    {
    case VertexTangentMethod::Constant:
        return std::vector<Vector>(static_cast<std::size_t>(meshConst_->GetVertexCount()), Vector(1, 0, 0));
    // An empty list tells the caller to use GetFirstEdgeVertexTangents, which is not called from
    // here.
    case VertexTangentMethod::FirstEdge:
        return {};
    case VertexTangentMethod::TextureChannel:
        return GetTextureChannelVertexTangents();
    case VertexTangentMethod::Geodesic:
        return GetGeodesicVertexTangents();
    }
    // Reached only for a value outside the enumerators, such as a cast integer. The failure is
    // reported first, then thrown.
    ReportAssertionFailure(GetAssertionHandler(),
                           Log::SourceLocation(__FILE__, TALVOR_MESH_UTILITIES_FUNCTION("GetVertexTangents"), 1125),
                           nullptr, "");
    throw std::logic_error("Assert failed");
}

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector> PolygonMeshUtilitiesT<T>::GetTextureChannelVertexTangents() const
{
    constexpr int channel = 0;
    // Gives the same empty list as FirstEdge, so a caller handles both cases alike.
    if (!meshConst_->HasTextureChannel(channel) || meshConst_->GetTextureCoordinateCount(channel) == 0)
    {
        Log::ILogger* logger = Log::GetGlobalLogger();
        // Checked first so that the message is not formatted when warnings are filtered out.
        if (Log::LogLevels::Warning <= logger->GetLevel())
            logger->LogMessage(Log::LogLevels::Warning,
                               fmt::format("Texture channel {}, used for calculating vertex tangents, is not present "
                                           "in surface mesh. Using first edge approach instead.",
                                           channel),
                               Log::SourceLocation(__FILE__, TALVOR_MESH_UTILITIES_FUNCTION("GetVertexTangents"), 1020),
                               1);
        return {};
    }

    const std::vector<Vector> positions = GetVertexPositions(0, -1);
    const std::vector<Vector> coordinates = GetTextureCoordinates(channel);
    const std::size_t vertexCount = positions.size();
    std::vector<Vector> sums(vertexCount, Vector::Zero());
    std::vector<int> counts(vertexCount, 0);
    // The polygon that supplied each vertex's tangent, -1 while there is none.
    std::vector<int> owners(vertexCount, -1);

    // Texture-space directions are single precision in both variants.
    const auto uvAt = [&coordinates](int index)
    {
        const Vector& c = coordinates[static_cast<std::size_t>(index)];
        return Matrix<2, 1, float>(static_cast<float>(c[0]), static_cast<float>(c[1]));
    };

    std::vector<int> textureIndices;
    std::vector<int> vertexIndices;
    const int polygonCount = meshConst_->GetPolygonCount();
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        if (n <= 0)
            continue;
        textureIndices.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j)
            textureIndices[static_cast<std::size_t>(j)] = meshConst_->GetPolygonTextureCoordinateIndex(channel, i, j);
        vertexIndices.resize(static_cast<std::size_t>(n));
        meshConst_->GetPolygonVertexIndices(i, 0, n, vertexIndices.data());
        // The indices address the arrays below directly: a broken mesh must fail here, not write astray.
        for (int j = 0; j < n; ++j)
        {
            TALVOR_MESH_UTILITIES_REQUIRE(IsIndexBelow(vertexIndices[static_cast<std::size_t>(j)], vertexCount), "",
                                          "GetVertexTangents");
            TALVOR_MESH_UTILITIES_REQUIRE(IsIndexBelow(textureIndices[static_cast<std::size_t>(j)], coordinates.size()),
                                          "", "GetVertexTangents");
        }

        for (int j = 0; j < n; ++j)
        {
            const std::size_t x = static_cast<std::size_t>(vertexIndices[static_cast<std::size_t>(j)]);
            // The first corner that reaches a vertex, in polygon order, decides its tangent; later
            // ones are skipped. Each count therefore ends at 0 or 1, and reordering the polygons
            // can change the result.
            if (owners[x] != -1)
                continue;
            // Neighbours wrap around the polygon: in a quad, corner 0 has previous corner 3 and
            // next corner 1.
            const std::size_t prev = static_cast<std::size_t>(j == 0 ? n - 1 : j - 1);
            const std::size_t next = static_cast<std::size_t>(j == n - 1 ? 0 : j + 1);
            const std::size_t jj = static_cast<std::size_t>(j);

            // din and dout are the texture directions into and out of the corner; ein and eout
            // below are the same two edges in space, so a choice made in texture space carries
            // over to the matching edge.
            const Matrix<2, 1, float> din = Vector2Normalize(uvAt(textureIndices[jj]) - uvAt(textureIndices[prev]));
            const Matrix<2, 1, float> dout = Vector2Normalize(uvAt(textureIndices[next]) - uvAt(textureIndices[jj]));
            const Vector& p = positions[x];
            const Vector ein = NormalizedCopy(p - positions[static_cast<std::size_t>(vertexIndices[prev])]);
            const Vector eout = NormalizedCopy(positions[static_cast<std::size_t>(vertexIndices[next])] - p);

            // The edge whose texture direction lies closer to the v axis, pointed toward increasing v.
            const bool takeIncoming = std::fabs(dout[0]) > std::fabs(din[0]);
            // Incoming (0,1) and outgoing (1,0) select ein unchanged, as 1 > 0 and v is 1.
            // Incoming (1,0) and outgoing (0,-1) select eout, negated because v is -1. Equal |u|
            // selects the outgoing edge, and v = 0 negates.
            const Vector& edge = takeIncoming ? ein : eout;
            const float v = takeIncoming ? din[1] : dout[1];
            sums[x] += v > 0.0f ? edge : -edge;
            owners[x] = i;
            counts[x] += 1;
        }
    }

    DivideByCounts(Span<Vector>(sums), Span<const int>(counts));
    NormalizeAll(Span<Vector>(sums));
    return sums;
}

// The mean is not normalised: unit directions (1,0,0) and (0,1,0) give (0.5,0.5,0), so a tangent
// gets shorter the more its polygons disagree.
template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector> PolygonMeshUtilitiesT<T>::GetFirstEdgeVertexTangents() const
{
    // All positions in one read and one index list per polygon: no call per corner.
    const std::vector<Vector> positions = GetVertexPositions(0, -1);
    const std::size_t vertexCount = positions.size();
    std::vector<Vector> sums(vertexCount, Vector::Zero());
    std::vector<int> counts(vertexCount, 0);
    std::vector<int> v;
    const int polygonCount = meshConst_->GetPolygonCount();
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        // Skipped before counting as well, so such a polygon does not dilute the mean of its
        // vertex.
        if (n < 2)
            continue; // no edge to follow
        v.resize(static_cast<std::size_t>(n));
        meshConst_->GetPolygonVertexIndices(i, 0, n, v.data());
        for (const int index : v)
            TALVOR_MESH_UTILITIES_REQUIRE(IsIndexBelow(index, vertexCount), "", "GetFirstEdgeVertexTangents");
        // Reads v by reference, so it serves the current polygon's corners, which have been
        // range-checked by now.
        const auto p = [&positions, &v](int corner)
        { return positions[static_cast<std::size_t>(v[static_cast<std::size_t>(corner)])]; };
        if (n == 4)
        {
            const Vector e1 = NormalizedCopy(p(1) - p(0));
            // Taken from corner 3 to corner 2, so it runs the same way as e1 and the two do not
            // cancel at shared vertices. With p3 = (0,1,0) and p2 = (1,1,0) it is (1,0,0),
            // matching an e1 from (0,0,0) to (1,0,0).
            const Vector e2 = NormalizedCopy(p(2) - p(3));
            sums[static_cast<std::size_t>(v[0])] += e1;
            sums[static_cast<std::size_t>(v[1])] += e1;
            sums[static_cast<std::size_t>(v[2])] += e2;
            sums[static_cast<std::size_t>(v[3])] += e2;
        }
        else
        {
            // Without an opposite edge to pair with, all corners take the direction of the first
            // edge.
            const Vector e = NormalizedCopy(p(1) - p(0));
            for (const int index : v)
                sums[static_cast<std::size_t>(index)] += e;
        }
        // The counts must match the additions above, one per corner; a vertex that occurs twice in
        // a polygon was added twice.
        CountAtIndices(Span<const int>(v), Span<int>(counts));
    }
    DivideByCounts(Span<Vector>(sums), Span<const int>(counts));
    return sums;
}

// The header declares both instantiations extern, so other source files rely on these lines for
// the bodies above. A member defined after them would not be instantiated here, and another T
// finds no bodies in the header.
template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
