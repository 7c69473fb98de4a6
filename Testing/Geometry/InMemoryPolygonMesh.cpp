/*
 * Holds a polygon mesh in flat arrays: one corner count and one start offset per polygon, and
 * lists with one slot per corner for vertex indices, texture indices and data values. Whoever
 * changes the counts must rebuild the offsets, because every access to a corner goes through them.
 * Triangles and vertex normals are not stored with the input but derived from it on request, and
 * edits to positions or topology reset them together with the scene. Accessors check their ranges
 * and throw std::out_of_range; vertex indices are stored unchecked and tested where normals need
 * them.
 */
#include "Testing/Geometry/InMemoryPolygonMesh.h"

#include "Geometry/Native/VectorUtilities.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Talvor::Testing
{

namespace
{

// Completes the fixed prefix, giving for example "InMemoryPolygonMesh: corner index out of range".
[[noreturn]] [[gnu::noinline]] [[gnu::cold]] void ThrowOutOfRange(const char* what)
{
    throw std::out_of_range(std::string("InMemoryPolygonMesh: ") + what);
}

// Inline, with the throw out of the way: every accessor checks, and most are called per polygon.
inline void Check(bool condition, const char* what)
{
    if (!condition) [[unlikely]]
        ThrowOutOfRange(what);
}

// first .. first + count - 1 lies within size.
void CheckRange(int first, int count, std::size_t size, const char* what)
{
    // The signs are tested first, so the casts cannot turn a negative value into a large one, and
    // adding as std::size_t avoids int overflow. An empty range at the very end passes: first 4,
    // count 0, size 4.
    Check(first >= 0 && count >= 0 && static_cast<std::size_t>(first) + static_cast<std::size_t>(count) <= size, what);
}

} // namespace

// Flattens the nested polygons: {0, 1, 2, 3} and {0, 3, 4} become the counts 4, 3 and seven
// corners in a row, and the rebuild then gives the offsets 0, 4, 7. Vertex indices are not
// compared with the number of positions here.
template <typename T>
InMemoryPolygonMeshT<T>::InMemoryPolygonMeshT(std::vector<Vector> positions,
                                              const std::vector<std::vector<int>>& polygons)
{
    storage_.positions = std::move(positions);
    for (const std::vector<int>& polygon : polygons)
    {
        storage_.cornerCounts.push_back(static_cast<int>(polygon.size()));
        storage_.corners.insert(storage_.corners.end(), polygon.begin(), polygon.end());
    }
    RebuildOffsets();
}

// Maps a polygon and its corner to the slot shared by all per-corner lists. With the counts 4, 3,
// corner 2 of polygon 1 is slot 4 + 2 = 6. The polygon must be checked first, since the corner
// check reads its count.
template <typename T>
int InMemoryPolygonMeshT<T>::CornerSlot(int polygon, int corner) const
{
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    Check(corner >= 0 && corner < storage_.cornerCounts[static_cast<std::size_t>(polygon)],
          "corner index out of range");
    return storage_.cornerOffsets[static_cast<std::size_t>(polygon)] + corner;
}

// Keeps the vertex indices, the texture indices of every channel and the data values at a common
// length, so that one slot number fits them all. With growOnly a list that is already longer keeps
// its tail.
template <typename T>
void InMemoryPolygonMeshT<T>::ResizeCornerLists(std::size_t size, bool growOnly)
{
    // The fill is generic because the lists hold either ints or vectors; only slots that are added
    // receive it.
    const auto resize = [size, growOnly](auto& list, const auto& fill)
    { list.resize(growOnly ? std::max(size, list.size()) : size, fill); };
    resize(storage_.corners, 0);
    for (TextureChannel& channel : storage_.textureChannels)
        resize(channel.cornerIndices, 0);
    for (std::vector<Vector>& values : storage_.dataChannels)
        resize(values, Vector::Zero());
}

// Recomputes the start offsets as running sums of the counts and adapts everything sized by corner
// or polygon. Slot contents are not moved: if the counts go from 4, 3 to 3, 3, polygon 1 starts at
// slot 3 and reads what was the last corner of polygon 0.
template <typename T>
void InMemoryPolygonMeshT<T>::RebuildOffsets(bool keepWritten)
{
    // The leading 0 makes the list one longer than the polygons, so back() is the total corner
    // count, and 0 for a mesh without polygons.
    storage_.cornerOffsets.assign(1, 0);
    for (const int count : storage_.cornerCounts)
        storage_.cornerOffsets.push_back(storage_.cornerOffsets.back() + count);
    ResizeCornerLists(static_cast<std::size_t>(storage_.cornerOffsets.back()), keepWritten);
    // Without an attribute the list is left alone; SetPolygonAttribute sizes it on first use.
    if (storage_.hasAttribute)
        storage_.attributes.resize(storage_.cornerCounts.size(), 0);
    Changed();
}

// To be called after any edit of positions, corners or counts, the inputs of Derive. Edits of
// texture coordinates, data values or the mirrored flag do not affect the triangles and normals.
template <typename T>
void InMemoryPolygonMeshT<T>::Changed()
{
    derived_.Reset();
    scene_.Reset();
}

// Accessors use the returned reference only within their own call, so none of them holds on to
// derived data across an edit.
template <typename T>
const typename InMemoryPolygonMeshT<T>::Derived& InMemoryPolygonMeshT<T>::GetDerived() const
{
    return derived_.Get([this] { return Derive(); });
}

// Computes the triangles first and then the vertex normals, from the stored arrays alone. It must
// not call accessors that ask for derived data, as those would lead back here.
template <typename T>
typename InMemoryPolygonMeshT<T>::Derived InMemoryPolygonMeshT<T>::Derive() const
{
    Derived derived;
    const int polygonCount = GetPolygonCount();
    for (int p = 0; p < polygonCount; ++p)
    {
        const int offset = storage_.cornerOffsets[static_cast<std::size_t>(p)];
        const int n = storage_.cornerCounts[static_cast<std::size_t>(p)];
        // Splits the polygon into a fan around its first corner: five corners give (0, 1, 2), (0,
        // 2, 3), (0, 3, 4). Polygons with fewer than three corners give no triangle.
        for (int j = 1; j + 1 < n; ++j)
        {
            // Slots are stored rather than vertex indices, so the same triple can look up vertex
            // and texture indices. A quad at offset 4 gives 4, 5, 6 and 4, 6, 7.
            derived.triangleCorners.insert(derived.triangleCorners.end(), {offset, offset + j, offset + j + 1});
            derived.trianglePolygons.push_back(p);
        }
    }

    derived.vertexNormals.assign(storage_.positions.size(), Vector::Zero());
    const int vertexCount = GetVertexCount();
    for (int p = 0; p < polygonCount; ++p)
    {
        const int offset = storage_.cornerOffsets[static_cast<std::size_t>(p)];
        const int n = storage_.cornerCounts[static_cast<std::size_t>(p)];
        const auto vertexAt = [&](int corner) { return storage_.corners[static_cast<std::size_t>(offset + corner)]; };
        // One bad vertex index takes the whole polygon out of the normals, because the sum below
        // reads the position of every corner. Its triangles remain in the list, so triangle and
        // polygon numbering is unaffected.
        bool valid = true;
        for (int j = 0; j < n; ++j)
            valid = valid && vertexAt(j) >= 0 && vertexAt(j) < vertexCount;
        if (!valid)
            continue;
        // Newell's normal: twice the area vector of the polygon.
        Vector normal = Vector::Zero();
        // The modulo closes the outline from the last corner to the first. For the unit square
        // (0,0), (1,0), (1,1), (0,1) the z parts are 0, 1, 1, 0, so the sum is 2, twice the area.
        for (int j = 0; j < n; ++j)
        {
            const Vector& a = storage_.positions[static_cast<std::size_t>(vertexAt(j))];
            const Vector& b = storage_.positions[static_cast<std::size_t>(vertexAt((j + 1) % n))];
            normal += Geometry::Cross(a, b);
        }
        // Added at its full length, so larger polygons weigh more in the normals of the vertices
        // they share.
        for (int j = 0; j < n; ++j)
            derived.vertexNormals[static_cast<std::size_t>(vertexAt(j))] += normal;
    }
    // Normalising has to wait until all polygons have been added; doing it per polygon would lose
    // the area weights.
    for (Vector& normal : derived.vertexNormals)
        Geometry::Vector3Normalize(normal);
    return derived;
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetVertexCount() const
{
    return static_cast<int>(storage_.positions.size());
}

// Added vertices start at the origin. Corners that refer to removed vertices stay as they are, and
// their polygons then drop out of the normals.
template <typename T>
void InMemoryPolygonMeshT<T>::SetVertexCount(int count)
{
    Check(count >= 0, "negative vertex count");
    storage_.positions.resize(static_cast<std::size_t>(count), Vector::Zero());
    Changed();
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetVertexPositions(int first, int count, Vector* out) const
{
    CheckRange(first, count, storage_.positions.size(), "vertex range out of range");
    std::copy_n(storage_.positions.begin() + first, count, out);
}

// The view points into the position vector itself, so resizing that vector can leave it dangling.
// The stride is the size of a whole Vector, and an empty mesh yields a null pointer because
// front() needs an element.
template <typename T>
Geometry::VertexPositionView<T> InMemoryPolygonMeshT<T>::GetVertexPositionView() const
{
    return {static_cast<int>(sizeof(Vector)), GetVertexCount(),
            storage_.positions.empty() ? nullptr : storage_.positions.front().data()};
}

template <typename T>
void InMemoryPolygonMeshT<T>::SetVertexPositions(int first, int count, const Vector* in)
{
    CheckRange(first, count, storage_.positions.size(), "vertex range out of range");
    std::copy_n(in, count, storage_.positions.begin() + first);
    Changed();
}

// Counted by the list with one entry per triangle; the corner list is three times as long.
// Polygons with 4 and 3 corners give 2 + 1 = 3 triangles.
template <typename T>
int InMemoryPolygonMeshT<T>::GetTriangleCount() const
{
    return static_cast<int>(GetDerived().trianglePolygons.size());
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetTriangleVertexIndices(int first, int count, int* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(first, count, derived.trianglePolygons.size(), "triangle range out of range");
    // Two lookups: triangle to slot, then slot to vertex. Triangle 1 covers the entries 3 to 5 of
    // the corner list. The vertex index is returned as stored, even if no such vertex exists.
    for (int i = 0; i < 3 * count; ++i)
        out[i] =
            storage_
                .corners[static_cast<std::size_t>(derived.triangleCorners[static_cast<std::size_t>(3 * first + i)])];
}

template <typename T>
std::array<int, 3> InMemoryPolygonMeshT<T>::GetTriangleTextureCoordinateIndices(int channel, int triangle) const
{
    Check(HasTextureChannel(channel), "texture channel out of range");
    const Derived& derived = GetDerived();
    CheckRange(triangle, 1, derived.trianglePolygons.size(), "triangle index out of range");
    // Indexed by the same slots as the vertex indices, which is why the channel lists must not be
    // shorter than the corner total.
    const std::vector<int>& indices = storage_.textureChannels[static_cast<std::size_t>(channel)].cornerIndices;
    std::array<int, 3> result{};
    for (int k = 0; k < 3; ++k)
        result[static_cast<std::size_t>(k)] =
            indices[static_cast<std::size_t>(derived.triangleCorners[static_cast<std::size_t>(3 * triangle + k)])];
    return result;
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetTrianglePolygonIndices(int first, int count, int* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(first, count, derived.trianglePolygons.size(), "triangle range out of range");
    std::copy_n(derived.trianglePolygons.begin() + first, count, out);
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetPolygonCount() const
{
    return static_cast<int>(storage_.cornerCounts.size());
}

// cornerCount applies only to polygons that are added: going from the counts 4, 3 to four polygons
// with cornerCount 3 gives 4, 3, 3, 3. Existing polygons keep theirs, and the per-corner lists are
// cut or extended to the new total.
template <typename T>
void InMemoryPolygonMeshT<T>::SetPolygonCount(int count, int cornerCount)
{
    Check(count >= 0 && cornerCount >= 0, "negative polygon or corner count");
    storage_.cornerCounts.resize(static_cast<std::size_t>(count), cornerCount);
    RebuildOffsets();
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetPolygonVertexCount(int polygon) const
{
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    return storage_.cornerCounts[static_cast<std::size_t>(polygon)];
}

template <typename T>
void InMemoryPolygonMeshT<T>::SetPolygonVertexCounts(Span<const int> counts, int firstPolygon)
{
    CheckRange(firstPolygon, counts.size(), storage_.cornerCounts.size(), "polygon range out of range");
    // All counts are tested before the first one is stored, so a refused call leaves the mesh
    // unchanged.
    for (const int count : counts)
        Check(count >= 0, "negative corner count");
    std::copy(counts.begin(), counts.end(), storage_.cornerCounts.begin() + firstPolygon);
    // Counts may arrive in parts after the whole flat list: a partial total must not cut it short.
    RebuildOffsets(true);
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const
{
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    CheckRange(firstCorner, count, static_cast<std::size_t>(storage_.cornerCounts[static_cast<std::size_t>(polygon)]),
               "corner range out of range");
    std::copy_n(storage_.corners.begin() + storage_.cornerOffsets[static_cast<std::size_t>(polygon)] + firstCorner,
                count, out);
}

// The range is deliberately not tied to the polygon's own count, so a flat list can be written
// before the counts are known. After SetPolygonCount(2, 0) both offsets are 0; writing seven
// indices at polygon 0 grows the list to seven, and setting the counts 4, 3 then divides it.
template <typename T>
void InMemoryPolygonMeshT<T>::SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in)
{
    Check(polygon >= 0 && polygon < GetPolygonCount() && firstCorner >= 0 && count >= 0, "corner range out of range");
    const std::size_t start =
        static_cast<std::size_t>(storage_.cornerOffsets[static_cast<std::size_t>(polygon)] + firstCorner);
    // Grows only the vertex index list; the other per-corner lists catch up when the offsets are
    // next rebuilt.
    if (start + static_cast<std::size_t>(count) > storage_.corners.size())
        storage_.corners.resize(start + static_cast<std::size_t>(count), 0);
    std::copy_n(in, count, storage_.corners.begin() + static_cast<std::ptrdiff_t>(start));
    Changed();
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetTextureChannelCount() const
{
    return static_cast<int>(storage_.textureChannels.size());
}

// Existing channels keep their contents, and an added one starts with index 0 for every corner and
// no coordinates.
template <typename T>
void InMemoryPolygonMeshT<T>::SetTextureChannelCount(int count)
{
    Check(count >= 0, "negative texture channel count");
    TextureChannel added;
    // Sized by the total of the counts, not by the vertex index list, which may already be longer.
    added.cornerIndices.assign(static_cast<std::size_t>(storage_.cornerOffsets.back()), 0);
    storage_.textureChannels.resize(static_cast<std::size_t>(count), added);
    Changed();
}

template <typename T>
bool InMemoryPolygonMeshT<T>::HasTextureChannel(int channel) const
{
    return channel >= 0 && channel < GetTextureChannelCount();
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetTextureCoordinateCount(int channel) const
{
    Check(HasTextureChannel(channel), "texture channel out of range");
    return static_cast<int>(storage_.textureChannels[static_cast<std::size_t>(channel)].coordinates.size());
}

// Corner indices are not compared with the new count, so they may refer to coordinates that do not
// exist.
template <typename T>
void InMemoryPolygonMeshT<T>::SetTextureCoordinateCount(int channel, int count)
{
    Check(HasTextureChannel(channel) && count >= 0, "texture channel or coordinate count out of range");
    storage_.textureChannels[static_cast<std::size_t>(channel)].coordinates.resize(static_cast<std::size_t>(count),
                                                                                   Vector::Zero());
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const
{
    Check(HasTextureChannel(channel), "texture channel out of range");
    // CornerSlot checks the polygon and the corner, so only the channel needs a check of its own
    // here.
    return storage_.textureChannels[static_cast<std::size_t>(channel)]
        .cornerIndices[static_cast<std::size_t>(CornerSlot(polygon, corner))];
}

// Accepts a range beyond the polygon's corners and grows the list, as SetPolygonVertexIndices
// does. Derived data stays valid, because the triangles hold slots and not texture indices.
template <typename T>
void InMemoryPolygonMeshT<T>::SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                                                 const int* in)
{
    Check(HasTextureChannel(channel), "texture channel out of range");
    Check(polygon >= 0 && polygon < GetPolygonCount() && firstCorner >= 0 && count >= 0, "corner range out of range");
    std::vector<int>& indices = storage_.textureChannels[static_cast<std::size_t>(channel)].cornerIndices;
    const std::size_t start =
        static_cast<std::size_t>(storage_.cornerOffsets[static_cast<std::size_t>(polygon)] + firstCorner);
    if (start + static_cast<std::size_t>(count) > indices.size())
        indices.resize(start + static_cast<std::size_t>(count), 0);
    std::copy_n(in, count, indices.begin() + static_cast<std::ptrdiff_t>(start));
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetTextureCoordinates(int channel, int first, int count, Vector* out) const
{
    Check(HasTextureChannel(channel), "texture channel out of range");
    const std::vector<Vector>& coordinates = storage_.textureChannels[static_cast<std::size_t>(channel)].coordinates;
    CheckRange(first, count, coordinates.size(), "texture coordinate range out of range");
    std::copy_n(coordinates.begin() + first, count, out);
}

template <typename T>
void InMemoryPolygonMeshT<T>::SetTextureCoordinates(int channel, int first, int count, const Vector* in)
{
    Check(HasTextureChannel(channel), "texture channel out of range");
    std::vector<Vector>& coordinates = storage_.textureChannels[static_cast<std::size_t>(channel)].coordinates;
    CheckRange(first, count, coordinates.size(), "texture coordinate range out of range");
    std::copy_n(in, count, coordinates.begin() + first);
}

template <typename T>
bool InMemoryPolygonMeshT<T>::HasPolygonAttribute() const
{
    return storage_.hasAttribute;
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetPolygonAttribute(int polygon) const
{
    Check(storage_.hasAttribute, "the mesh has no polygon attribute");
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    return storage_.attributes[static_cast<std::size_t>(polygon)];
}

template <typename T>
void InMemoryPolygonMeshT<T>::SetPolygonAttribute(int polygon, int value)
{
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    // The first write creates the attribute for the whole mesh, with 0 for every other polygon;
    // from then on reads are allowed for all of them.
    if (!storage_.hasAttribute)
    {
        storage_.hasAttribute = true;
        storage_.attributes.assign(storage_.cornerCounts.size(), 0);
    }
    storage_.attributes[static_cast<std::size_t>(polygon)] = value;
}

template <typename T>
int InMemoryPolygonMeshT<T>::GetDataChannelCount() const
{
    return static_cast<int>(storage_.dataChannels.size());
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetPolygonDataValues(int polygon, int channel, int firstCorner, int count,
                                                   Vector* out) const
{
    Check(channel >= 0 && channel < GetDataChannelCount(), "data channel out of range");
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    // Checked against the polygon's own count, so a read cannot run on into the slots of the next
    // polygon.
    CheckRange(firstCorner, count, static_cast<std::size_t>(storage_.cornerCounts[static_cast<std::size_t>(polygon)]),
               "corner range out of range");
    const std::vector<Vector>& values = storage_.dataChannels[static_cast<std::size_t>(channel)];
    std::copy_n(values.begin() + storage_.cornerOffsets[static_cast<std::size_t>(polygon)] + firstCorner, count, out);
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetVertexNormals(int first, int count, Vector* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(first, count, derived.vertexNormals.size(), "vertex range out of range");
    std::copy_n(derived.vertexNormals.begin() + first, count, out);
}

template <typename T>
void InMemoryPolygonMeshT<T>::GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(triangle, 1, derived.trianglePolygons.size(), "triangle index out of range");
    // Corners are numbered within the triangle: firstCorner 1 with count 2 passes, firstCorner 2
    // with count 2 does not.
    CheckRange(firstCorner, count, 3, "corner range out of range");
    for (int k = 0; k < count; ++k)
    {
        const int slot = derived.triangleCorners[static_cast<std::size_t>(3 * triangle + firstCorner + k)];
        const int vertex = storage_.corners[static_cast<std::size_t>(slot)];
        // Corners may hold any int, such as -1 or the index of a removed vertex. Derive skips such
        // polygons, but a normal asked for one of their bad corners has to be refused here.
        CheckRange(vertex, 1, derived.vertexNormals.size(), "corner vertex index out of range");
        out[k] = derived.vertexNormals[static_cast<std::size_t>(vertex)];
    }
}

// The corners are checked one by one in the loop, so a failure part way leaves the earlier normals
// written, and a count of 0 returns without looking at the polygon. The context is unused because
// the normals come from the derived data.
template <typename T>
void InMemoryPolygonMeshT<T>::GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                                      Geometry::PolygonMeshQueryContextT<T>*) const
{
    const Derived& derived = GetDerived();
    for (int k = 0; k < count; ++k)
    {
        const int vertex = storage_.corners[static_cast<std::size_t>(CornerSlot(polygon, firstCorner + k))];
        CheckRange(vertex, 1, derived.vertexNormals.size(), "corner vertex index out of range");
        out[k] = derived.vertexNormals[static_cast<std::size_t>(vertex)];
    }
}

template <typename T>
bool InMemoryPolygonMeshT<T>::IsMirrored() const
{
    return storage_.mirrored;
}

template <typename T>
RayTracing::Scene<T>* InMemoryPolygonMeshT<T>::GetScene() const
{
    return scene_.Get(*this);
}

// Nothing is reset, since Derive does not read the flag: the vertex normals are the same whether
// it is set or not.
template <typename T>
void InMemoryPolygonMeshT<T>::SetMirrored(bool mirrored)
{
    storage_.mirrored = mirrored;
}

// Clearing the flag makes reads throw again, and the next write starts over with zeros.
template <typename T>
void InMemoryPolygonMeshT<T>::ClearPolygonAttribute()
{
    storage_.hasAttribute = false;
    storage_.attributes.clear();
}

// Added channels hold a zero vector per corner, and those that remain keep their values.
template <typename T>
void InMemoryPolygonMeshT<T>::SetDataChannelCount(int count)
{
    Check(count >= 0, "negative data channel count");
    storage_.dataChannels.resize(
        static_cast<std::size_t>(count),
        std::vector<Vector>(static_cast<std::size_t>(storage_.cornerOffsets.back()), Vector::Zero()));
}

template <typename T>
void InMemoryPolygonMeshT<T>::SetPolygonDataValues(int polygon, int channel, int firstCorner, int count,
                                                   const Vector* in)
{
    Check(channel >= 0 && channel < GetDataChannelCount(), "data channel out of range");
    Check(polygon >= 0 && polygon < GetPolygonCount(), "polygon index out of range");
    // Unlike the index setters, this one demands a range within the polygon and never grows the
    // list, so the counts must be set before the values.
    CheckRange(firstCorner, count, static_cast<std::size_t>(storage_.cornerCounts[static_cast<std::size_t>(polygon)]),
               "corner range out of range");
    std::vector<Vector>& values = storage_.dataChannels[static_cast<std::size_t>(channel)];
    std::copy_n(in, count, values.begin() + storage_.cornerOffsets[static_cast<std::size_t>(polygon)] + firstCorner);
}

// The member definitions are in this source file, so the element types in use are instantiated
// here; another type would need its own line.
template class InMemoryPolygonMeshT<float>;
template class InMemoryPolygonMeshT<double>;

} // namespace Talvor::Testing
