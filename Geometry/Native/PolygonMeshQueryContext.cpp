/*
 * Copies the corner data of one polygon out of a mesh into vectors that callers then read
 * directly. Validate settles the corner range and its vertex indices first, then fills the
 * positions, normals and caller values that the call asks for. The two channel methods keep their
 * own channel and polygon pair, so they can stand on a different polygon than the corner data. No
 * key names the mesh: call Reset before using a context with another mesh or after the mesh has
 * changed, or old corners may be returned.
 */
#include "Geometry/Native/PolygonMeshQueryContext.h"

#include "NativeTools/AssertionHandler.h"

#include <type_traits>

namespace Talvor::Geometry
{

namespace
{

// Picks the name by element type at compile time, so a reported assertion tells which
// instantiation failed.
template <typename T>
constexpr const char* ValidateFunctionName()
{
    if constexpr (std::is_same_v<T, float>)
        return "Talvor::Geometry::PolygonMeshQueryContextT<float>::Validate";
    else
        return "Talvor::Geometry::PolygonMeshQueryContextT<double>::Validate";
}

// Fills a cache through fill; a fill that throws leaves the cache empty rather than half filled.
template <typename V, typename Fill>
void FillOrClear(std::vector<V>& cache, std::size_t size, Fill&& fill)
{
    // Stands outside the try block because a resize that fails leaves the vector's old contents in
    // place, with nothing half written to clear.
    cache.resize(size);
    try
    {
        fill(cache.data());
    }
    catch (...)
    {
        // Empty is the state Validate takes as not yet filled, so the next request tries again.
        // Clearing keeps the allocation.
        cache.clear();
        throw;
    }
}

} // namespace

template <typename T>
PolygonMeshQueryContextT<T>::PolygonMeshQueryContextT() = default;

template <typename T>
PolygonMeshQueryContextT<T>::~PolygonMeshQueryContextT() = default;

template <typename T>
bool PolygonMeshQueryContextT<T>::Validate(const IPolygonMeshT<T>& mesh, int polygonIndex, bool wantPositions,
                                           bool wantNormals, int firstCorner, int cornerCount,
                                           Span<const Vector> values)
{
    // Returns before the caches are touched. Letting -1 through would also make it match the key
    // value that stands for no polygon.
    if (polygonIndex == -1)
    {
        ReportAssertionFailure(GetAssertionHandler(),
                               Log::SourceLocation(__FILE__, ValidateFunctionName<T>(), __LINE__), "polygonIndex != -1",
                               "");
        return false;
    }

    if (polygonIndex != cachedPolygon || firstCorner != cachedFirstCorner || cornerCount != cachedCornerCount)
    {
        // Cleared ahead of the range checks, while the vertex indices and their keys still
        // describe the earlier corners. If a check fails, a later call for those earlier corners
        // can refill these vectors from the indices.
        cornerPositions.clear();
        cornerNormals.clear();
        cornerValues.clear();
        // The cast turns a negative index into a large one, so a single comparison covers both
        // ends.
        if (static_cast<unsigned>(polygonIndex) >= static_cast<unsigned>(mesh.GetPolygonCount()))
            return false;

        const int polygonCorners = mesh.GetPolygonVertexCount(polygonIndex);
        const int count = cornerCount == -1 ? polygonCorners - firstCorner : cornerCount;
        // On a quad, first corner 1 with count -1 gives 4 - 1 = 3 corners, and first corner 4
        // gives an accepted empty range. Comparing with the remaining corners avoids the sum
        // firstCorner + count, which could overflow.
        TALVOR_REQUIRE(firstCorner >= 0 && count >= 0 && count <= polygonCorners - firstCorner, "");

        // The keys claim a filled cache only once the fill has succeeded.
        cachedPolygon = -1;
        FillOrClear(cornerVertexIndices, static_cast<std::size_t>(count),
                    [&](int* out) { mesh.GetPolygonVertexIndices(polygonIndex, firstCorner, count, out); });
        cachedPolygon = polygonIndex;
        cachedFirstCorner = firstCorner;
        cachedCornerCount = count;
    }

    const std::size_t count = cornerVertexIndices.size();
    // An empty vector marks positions that were not wanted so far, so a later call for the same
    // corners can add them without reloading the indices.
    if (wantPositions && cornerPositions.empty())
        FillOrClear(cornerPositions, count,
                    [&](Vector* out)
                    {
                        for (std::size_t i = 0; i < count; ++i)
                            mesh.GetVertexPositions(cornerVertexIndices[i], 1, out + i);
                    });
    // Comes after the positions because the mesh receives this context in the call and can then
    // find them in it when both were wanted.
    if (wantNormals && cornerNormals.empty())
        FillOrClear(
            cornerNormals, count,
            [&](Vector* out)
            { mesh.GetPolygonCornerNormals(cachedPolygon, cachedFirstCorner, static_cast<int>(count), out, this); });
    // The span is recognised by address and length, not by content: values changed in place are
    // not gathered again for the same corners until Reset.
    if (!values.empty() &&
        (cornerValues.empty() || values.data() != cachedValuesData_ || values.size() != cachedValuesCount_))
    {
        // Checks each index before cornerValues changes, so a refused span leaves the earlier
        // values together with the key that describes them.
        for (const int index : cornerVertexIndices)
            TALVOR_REQUIRE(static_cast<unsigned>(index) < static_cast<unsigned>(values.size()), "");
        cornerValues.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            cornerValues[i] = values[cornerVertexIndices[i]];
        cachedValuesData_ = values.data();
        cachedValuesCount_ = values.size();
    }
    return true;
}

template <typename T>
bool PolygonMeshQueryContextT<T>::ValidateChannel(const IPolygonMeshT<T>& mesh, int polygon, int channel)
{
    if (channel == cachedTextureChannel && polygon == cachedTexturePolygon)
        return true;
    cornerTextureIndices.clear();
    cornerTextureCoordinates.clear();
    // Dropped before the first mesh call, so that a failure below cannot leave keys that match
    // emptied vectors.
    cachedTextureChannel = -1;
    cachedTexturePolygon = -1;

    const int count = mesh.GetPolygonVertexCount(polygon);
    TALVOR_REQUIRE(count >= 0, "");
    // Indices and coordinates are filled in step and emptied together, so a failure in the second
    // loop does not leave indices without their coordinates.
    try
    {
        cornerTextureIndices.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            cornerTextureIndices[static_cast<std::size_t>(i)] =
                mesh.GetPolygonTextureCoordinateIndex(channel, polygon, i);
        cornerTextureCoordinates.reserve(static_cast<std::size_t>(count));
        for (const int e : cornerTextureIndices)
        {
            Vector coordinate;
            mesh.GetTextureCoordinates(channel, e, 1, &coordinate);
            cornerTextureCoordinates.push_back(coordinate);
        }
    }
    catch (...)
    {
        cornerTextureIndices.clear();
        cornerTextureCoordinates.clear();
        throw;
    }
    cachedTextureChannel = channel;
    cachedTexturePolygon = polygon;
    return true;
}

template <typename T>
bool PolygonMeshQueryContextT<T>::ValidateChannelValues(const IPolygonMeshT<T>& mesh, int polygon, int channel)
{
    if (channel == cachedDataChannel && polygon == cachedDataPolygon)
        return true;
    cornerDataValues.clear();
    cachedDataChannel = -1;
    cachedDataPolygon = -1;

    const int count = mesh.GetPolygonVertexCount(polygon);
    TALVOR_REQUIRE(count >= 0, "");
    FillOrClear(cornerDataValues, static_cast<std::size_t>(count),
                [&](Vector* out) { mesh.GetPolygonDataValues(polygon, channel, 0, count, out); });
    // Set last, since a fill that throws must not be taken for a hit on the next call.
    cachedDataChannel = channel;
    cachedDataPolygon = polygon;
    return true;
}

template <typename T>
void PolygonMeshQueryContextT<T>::Reset()
{
    // Resetting the keys is enough, because the next validation clears or overwrites what it
    // fills. Until then the vectors still show the old corners. The refiner pointer and
    // useCornerNormals are settings and stay as they are.
    cachedPolygon = -1;
    cachedFirstCorner = -1;
    cachedCornerCount = -1;
    cachedTextureChannel = -1;
    cachedTexturePolygon = -1;
    cachedDataChannel = -1;
    cachedDataPolygon = -1;
    cachedValuesData_ = nullptr;
    cachedValuesCount_ = 0;
}

template class PolygonMeshQueryContextT<float>;
template class PolygonMeshQueryContextT<double>;

} // namespace Talvor::Geometry
