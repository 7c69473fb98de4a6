/*
 * Builds a uniformly subdivided version of a coarse mesh with OpenSubdiv and recomputes its values
 * when the mesh changes. The mesh is first flattened into size, index and count arrays, which are
 * range-checked and then turned into a refiner, a patch table and a patch map, in that order.
 * Positions and texture coordinates are interpolated level by level through one shared scratch
 * buffer; limit data is derived from the finest positions, so it comes last. A later update
 * recomputes only values when the topology is known to be unchanged, and otherwise builds a
 * complete replacement before swapping it in.
 */
#include "Geometry/Native/PolygonMeshRefiner.h"

#include "Geometry/Native/PolygonMeshRefinerImpl.h"
#include "Geometry/Native/ScalarHash.h"
#include "Geometry/Native/VectorUtilities.h"
#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Log/LogMacros.h"

#include <opensubdiv/far/error.h>
#include <opensubdiv/far/patchTableFactory.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Talvor::Geometry
{

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

namespace
{

// The signature has to match Far's error callback type, because the function's address is passed
// to SetErrorCallback.
void LogOpenSubdivError(Far::ErrorType type, const char* message)
{
    // A null message is logged as empty text, so the formatter is not handed a null pointer.
    TALVOR_LOG_ERROR("OpenSubdiv error {}: {}", static_cast<int>(type), message != nullptr ? message : "");
}

void LogOpenSubdivWarning(const char* message)
{
    TALVOR_LOG_WARNING("OpenSubdiv warning: {}", message != nullptr ? message : "");
}

// OpenSubdiv reports refused topology on standard output unless callbacks are installed; ours send it to
// the log instead. The callbacks are process-wide, so they are installed once.
void RouteOpenSubdivMessagesToLog()
{
    // If several threads construct their first refiner at once, one runs the lambda and the others
    // wait until both callbacks are set. A callback that other code installs afterwards stays in
    // force, since this runs only once per process.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       Far::SetErrorCallback(&LogOpenSubdivError);
                       Far::SetWarningCallback(&LogOpenSubdivWarning);
                   });
}

// Translates the plain integers and flags of Settings into Sdc enumerators. Out-of-range integers
// are not rejected but fall back to the last choice, which is also what the Settings defaults 2
// and 5 select.
Sdc::Options MakeSchemeOptions(int boundaryInterpolation, int faceVaryingInterpolation, bool chaikinCreasing,
                               bool smoothTriangles)
{
    Sdc::Options options;
    // Only 0 and 1 are singled out; 2, 7 and -1 all give edge and corner.
    options.SetVtxBoundaryInterpolation(boundaryInterpolation == 0   ? Sdc::Options::VTX_BOUNDARY_NONE
                                        : boundaryInterpolation == 1 ? Sdc::Options::VTX_BOUNDARY_EDGE_ONLY
                                                                     : Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    // The cast relies on Sdc numbering its enumerators 0 to 4 in the same order as the setting.
    // The range test keeps other values out of the cast: 5, 9 and -1 all become FVAR_LINEAR_ALL.
    options.SetFVarLinearInterpolation(
        faceVaryingInterpolation >= 0 && faceVaryingInterpolation <= 4
            ? static_cast<Sdc::Options::FVarLinearInterpolation>(faceVaryingInterpolation)
            : Sdc::Options::FVAR_LINEAR_ALL);
    options.SetCreasingMethod(chaikinCreasing ? Sdc::Options::CREASE_CHAIKIN : Sdc::Options::CREASE_UNIFORM);
    // Triangle subdivision weights matter only for triangles under Catmull-Clark, so the flag has
    // no effect on a mesh refined with Loop.
    options.SetTriangleSubdivision(smoothTriangles ? Sdc::Options::TRI_SUB_SMOOTH : Sdc::Options::TRI_SUB_CATMARK);
    return options;
}

// The masked refinement level; the interpolation needs at least one level.
int RefinementLevel(int level)
{
    // Keeps the low four bits, so the result lies between 1 and 15: 18 becomes 2, -1 becomes 15,
    // and 16 becomes 0 and throws.
    const int masked = level & 0xF;
    if (masked < 1)
        throw std::invalid_argument("Refinement level must be at least 1");
    return masked;
}

// Gives an empty mesh its own exception type, std::invalid_argument, before OpenSubdiv sees a
// topology it would refuse with a less specific failure.
void RequireVertices(int vertexCount)
{
    if (vertexCount < 1)
        throw std::invalid_argument("Mesh has no vertices");
}

// OpenSubdiv does not check indices; an index outside its pool would make it read and write out of bounds.
bool IndicesInRange(const std::vector<int>& indices, int count, const char* what)
{
    // An empty list passes, and with a count of 0 the first index fails. The check stops at the
    // first bad entry, so one message is logged per refused list.
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || indices[i] >= count)
        {
            // The corner number is a position in the flattened list, not within a face: for a quad
            // followed by a triangle, corner 5 is the triangle's second corner.
            TALVOR_LOG_ERROR("Refinement refused: corner {} refers to {} {} of {}", i, what, indices[i], count);
            return false;
        }
    return true;
}

// Decides whether the arrays may be handed to Far. Face sizes are checked first, then vertex
// indices against the vertex count, then each texture channel against its own value count, because
// every channel indexes a separate pool.
bool TopologyIndicesInRange(const RefinerTopology& topology)
{
    // ReadRefinerTopology stores a negative size as it was read, and this is where such a mesh is
    // refused. A size of 0 passes this test.
    for (int size : topology.faceSizes)
        if (size < 0)
            return false;
    if (!IndicesInRange(topology.faceVertexIndices, topology.vertexCount, "vertex"))
        return false;
    for (std::size_t c = 0; c < topology.channelValueIndices.size(); ++c)
        if (!IndicesInRange(topology.channelValueIndices[c], topology.channelValueCounts[c], "texture coordinate"))
            return false;
    return true;
}

// Far's primvar interpolation clears destination elements and adds weighted source elements; these
// adaptors let it work on Matrix points in place.
template <typename T>
struct SourcePoints
{
    // Not owned and without a length; the caller must keep the array alive and large enough for
    // the level being read.
    const Matrix<3, 1, T>* data;
    const Matrix<3, 1, T>& operator[](int i) const { return data[i]; }
};

template <typename T>
struct DestinationPoint
{
    Matrix<3, 1, T>* point;

    // Far clears an element before accumulating into it, so destination buffers need only the
    // right size, not zeroed contents.
    void Clear() { *point = Matrix<3, 1, T>::Zero(); }
    template <typename W>
    void AddWithWeight(const Matrix<3, 1, T>& source, W weight)
    {
        // The weight type is a template parameter because Far chooses it; converting once keeps
        // the sums in the mesh's scalar type.
        const T w = static_cast<T>(weight);
        (*point)[0] += w * source[0];
        (*point)[1] += w * source[1];
        (*point)[2] += w * source[2];
    }
    // Needed because Far also adds points it has just written to the same destination: under
    // Catmull-Clark, new edge points are built from the new face points of that level.
    template <typename W>
    void AddWithWeight(const DestinationPoint& source, W weight)
    {
        AddWithWeight(*source.point, weight);
    }
};

// Indexing returns a temporary proxy, not a reference, so the operator can be const while the
// array behind it is written.
template <typename T>
struct DestinationPoints
{
    Matrix<3, 1, T>* data;
    DestinationPoint<T> operator[](int i) const { return {data + i}; }
};

// Interpolates through every level into result, the finest level's values; levels 1 .. max - 1 go to a
// scratch buffer (sized by the caller's counts), so a refinement of level 1 needs none.
template <typename T, typename InterpolateLevel>
void InterpolateLevels(int maxLevel, const Matrix<3, 1, T>* coarse, std::vector<Matrix<3, 1, T>>& intermediate,
                       Matrix<3, 1, T>* result, const InterpolateLevel& interpolate)
{
    // With maxLevel 3, level 1 reads the coarse points and writes the start of the scratch buffer,
    // level 2 reads those and writes right behind them, and level 3 reads level 2 and writes
    // result. No level writes into the range it reads.
    const Matrix<3, 1, T>* source = coarse;
    Matrix<3, 1, T>* destination = intermediate.data();
    for (int level = 1; level < maxLevel; ++level)
    {
        // The callback returns how many values it wrote at this level, which is where the next
        // level's output must begin. A wrong count would make levels overlap or run past the
        // buffer.
        const int count = interpolate(level, SourcePoints<T>{source}, DestinationPoints<T>{destination});
        source = destination;
        destination += count;
    }
    // The finest level goes straight to result; its count is not needed, as nothing follows it.
    interpolate(maxLevel, SourcePoints<T>{source}, DestinationPoints<T>{result});
}

} // namespace

// Copies the mesh's connectivity into flat arrays in two passes: sizes first, so the corner list
// can be allocated once, then the indices. Values are stored unchecked; TopologyIndicesInRange
// judges them before they are used for refinement.
template <typename T>
RefinerTopology ReadRefinerTopology(const IPolygonMeshT<T>& mesh, bool textureCoordinates)
{
    RefinerTopology topology;
    topology.vertexCount = mesh.GetVertexCount();
    const int polygonCount = mesh.GetPolygonCount();
    topology.faceSizes.resize(static_cast<std::size_t>(polygonCount));
    std::size_t cornerCount = 0;
    for (int p = 0; p < polygonCount; ++p)
    {
        topology.faceSizes[p] = mesh.GetPolygonVertexCount(p);
        // A negative size adds no corners, which keeps the total from wrapping around in the
        // unsigned sum.
        cornerCount += static_cast<std::size_t>(std::max(topology.faceSizes[p], 0));
    }
    topology.faceVertexIndices.resize(cornerCount);
    // Start of the current face in the corner list. Sizes 4, 3 and 4 give 11 corners, with the
    // faces starting at 0, 4 and 7.
    std::size_t offset = 0;
    for (int p = 0; p < polygonCount; ++p)
        if (topology.faceSizes[p] > 0)
        {
            mesh.GetPolygonVertexIndices(p, 0, topology.faceSizes[p], topology.faceVertexIndices.data() + offset);
            offset += static_cast<std::size_t>(topology.faceSizes[p]);
        }
    // Leaving the channel arrays empty makes the refiner a plain vertex refiner with zero
    // face-varying channels.
    if (!textureCoordinates)
        return topology;

    const int channelCount = mesh.GetTextureChannelCount();
    topology.channelValueCounts.resize(static_cast<std::size_t>(channelCount));
    topology.channelValueIndices.resize(static_cast<std::size_t>(channelCount));
    for (int c = 0; c < channelCount; ++c)
    {
        topology.channelValueCounts[c] = mesh.GetTextureCoordinateCount(c);
        // Texture indices follow the same polygon and corner order as faceVertexIndices, as Far
        // requires. The inner loop runs once per counted corner, since a size of 0 or less gives
        // no pass, so exactly cornerCount entries are written.
        std::vector<int>& indices = topology.channelValueIndices[c];
        indices.resize(cornerCount);
        std::size_t corner = 0;
        for (int p = 0; p < polygonCount; ++p)
            for (int k = 0; k < topology.faceSizes[p]; ++k)
                indices[corner++] = mesh.GetPolygonTextureCoordinateIndex(c, p, k);
    }
    return topology;
}

template <typename T>
int GetMaxPolygonVertexCount(const IPolygonMeshT<T>& mesh)
{
    // Starting from 0 gives the result for a mesh without polygons, and also hides negative
    // counts.
    int largest = 0;
    const int polygonCount = mesh.GetPolygonCount();
    for (int p = 0; p < polygonCount; ++p)
        largest = std::max(largest, mesh.GetPolygonVertexCount(p));
    return largest;
}

// --- RefinerImpl

template <typename T>
PolygonMeshRefiner<T>::RefinerImpl::RefinerImpl(const IPolygonMeshT<T>& mesh, const Settings& settings)
    : RefinerImpl(mesh, settings,
                  (RequireVertices(mesh.GetVertexCount()), ReadRefinerTopology(mesh, settings.textureCoordinates)))
{
}

// Does the real construction from a topology that has already been read, so Update in
// PolygonMeshRefiner can hash the arrays and then move them in without reading the mesh twice.
// Positions and texture coordinates are still taken from the mesh, at the end. If a step throws,
// the object never comes into existence.
template <typename T>
PolygonMeshRefiner<T>::RefinerImpl::RefinerImpl(const IPolygonMeshT<T>& mesh, const Settings& settings,
                                                RefinerTopology topology)
    : topology_(std::move(topology))
{
    // Has to come before Create, so that a refusal of the topology reaches the log.
    RouteOpenSubdivMessagesToLog();

    int largestFace = 0;
    for (int size : topology_.faceSizes)
        largestFace = std::max(largestFace, size);
    // One larger face switches the whole mesh: face sizes 3, 3 and 4 have the maximum 4 and use
    // Catmull-Clark, while 3, 3 and 3 use Loop.
    const Sdc::SchemeType scheme = largestFace == 3 ? Sdc::SCHEME_LOOP : Sdc::SCHEME_CATMARK;
    const Sdc::Options options = MakeSchemeOptions(settings.boundaryInterpolation, settings.faceVaryingInterpolation,
                                                   settings.chaikinCreasing, settings.smoothTriangles);
    // The other constructor has already made this check before reading the mesh; here it covers a
    // topology passed in directly.
    RequireVertices(topology_.vertexCount);
    const int level = RefinementLevel(settings.level);

    // The descriptor only points into topology_ and channels, so both must stay alive and
    // unresized until Create has returned.
    Far::TopologyDescriptor descriptor;
    descriptor.numVertices = topology_.vertexCount;
    descriptor.numFaces = static_cast<int>(topology_.faceSizes.size());
    descriptor.numVertsPerFace = topology_.faceSizes.data();
    descriptor.vertIndicesPerFace = topology_.faceVertexIndices.data();
    std::vector<Far::TopologyDescriptor::FVarChannel> channels(topology_.channelValueCounts.size());
    for (std::size_t c = 0; c < channels.size(); ++c)
    {
        channels[c].numValues = topology_.channelValueCounts[c];
        channels[c].valueIndices = topology_.channelValueIndices[c].data();
    }
    descriptor.numFVarChannels = static_cast<int>(channels.size());
    descriptor.fvarChannels = channels.data();

    // Indices that fail the range check leave refiner_ null, just as a refusal by Far does, so the
    // test below turns both into the same failure.
    if (TopologyIndicesInRange(topology_))
        refiner_.reset(Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Create(
            descriptor, Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Options(scheme, options)));
    if (refiner_ == nullptr)
        ThrowAssertionFailure("refiner_", "", TALVOR_SOURCE_LOCATION());

    Far::TopologyRefiner::UniformOptions uniformOptions(level);
    // At each level, vertices descending from parent vertices come first, ahead of those from
    // faces and edges. The numbering of the refined vertices depends on this choice.
    uniformOptions.orderVerticesFromFacesFirst = false;
    // Far's limit evaluation needs the neighbourhood of each finest-level vertex, which the last
    // level would otherwise lack.
    uniformOptions.fullTopologyInLastLevel = true;
    refiner_->RefineUniform(uniformOptions);

    Far::PatchTableFactory::Options patchOptions;
    // Face-varying patches are requested only when the topology carries texture channels; without
    // them there is nothing to build from.
    patchOptions.generateFVarTables = settings.textureCoordinates;
    patchTable_.reset(Far::PatchTableFactory::Create(*refiner_, patchOptions));
    if (patchTable_ == nullptr)
        ThrowAssertionFailure("patchTable_", "", TALVOR_SOURCE_LOCATION());
    // With base-level indices included, the patch table counts the finest level's vertices from the
    // coarse vertex count on.
    patchVertexOffset_ = refiner_->GetLevel(0).GetNumVertices();
    patchMap_ = std::make_unique<Far::PatchMap>(*patchTable_);
    if (patchMap_ == nullptr)
        ThrowAssertionFailure("patchMap_", "", TALVOR_SOURCE_LOCATION());

    // Fills the refined data through the same path that later updates take, so a newly built
    // object is ready for evaluation.
    Update(mesh, settings.textureCoordinates, settings.limitTangents, settings.limitNormals, settings.limitPositions);
}

// Releases the objects in the reverse of their build order: the map was made from the table, and
// the table from the refiner.
template <typename T>
PolygonMeshRefiner<T>::RefinerImpl::~RefinerImpl()
{
    patchMap_.reset();
    patchTable_.reset();
    refiner_.reset();
}

// Drops everything computed for the finest level but keeps the coarse values, the topology and the
// OpenSubdiv objects, so a later Update can recompute without a rebuild.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::ClearRefinedData()
{
    refinedVertices_.clear();
    refinedTextureCoordinates_.clear();
    limitPositions_.clear();
    limitDu_.clear();
    limitDv_.clear();
    limitNormals_.clear();
}

// Recomputes all values for an unchanged topology. The topology is not compared here: the caller
// has to establish that it matches, and the reading helpers check only counts and channel numbers.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::Update(const IPolygonMeshT<T>& mesh, bool textureCoordinates,
                                                bool limitTangents, bool limitNormals, bool limitPositions)
{
    // Everything is read from the mesh before anything is overwritten, so that a failing read leaves the
    // previous data whole.
    ReadVertices(mesh);
    // With 0 channels the loops below do nothing and both texture arrays shrink to empty.
    const int channelCount = textureCoordinates ? mesh.GetTextureChannelCount() : 0;
    coarseTextureCoordinates_.resize(static_cast<std::size_t>(std::max(channelCount, 0)));
    for (int c = 0; c < channelCount; ++c)
        ReadTextureChannel(mesh, c, channelCount);

    // One result list per channel must exist before InterpolateTextureChannel indexes into it.
    refinedTextureCoordinates_.resize(coarseTextureCoordinates_.size());
    // ComputeLimitData reads the finest vertices this produces, so the order of the two calls
    // matters.
    InterpolateVertices();
    for (int c = 0; c < channelCount; ++c)
        InterpolateTextureChannel(c);
    if (limitTangents || limitNormals || limitPositions)
        ComputeLimitData(limitTangents, limitNormals, limitPositions);
    else
    {
        // With no limit data wanted, results of an earlier call must not remain, as they would
        // belong to old positions.
        limitPositions_.clear();
        limitDu_.clear();
        limitDv_.clear();
        limitNormals_.clear();
    }
}

// Compares the mesh with the stored topology in order of cost: counts first, then sizes and vertex
// indices, then texture indices. It returns at the first difference. It writes polygonScratch_, so
// it must not run twice at once on the same object.
template <typename T>
bool PolygonMeshRefiner<T>::RefinerImpl::HasTopologyOf(const IPolygonMeshT<T>& mesh, bool textureCoordinates)
{
    const int polygonCount = mesh.GetPolygonCount();
    if (mesh.GetVertexCount() != topology_.vertexCount || polygonCount != static_cast<int>(topology_.faceSizes.size()))
        return false;
    // Corner lists are gathered into a block and compared with the stored ones a block at a time, so that
    // the mesh calls run in a tight loop and the comparison runs over plain memory.
    constexpr std::size_t BlockSize = 4096;
    const int* stored = topology_.faceVertexIndices.data();
    std::size_t used = 0;
    if (polygonScratch_.size() < BlockSize)
        polygonScratch_.resize(BlockSize);
    // Compares one block and moves stored past it, so stored points at the first corner not yet
    // compared. The block length is passed by value, which allows used to be reset inside.
    const auto storedMatches = [&stored, &used](const int* read, std::size_t count)
    {
        const bool same = std::equal(read, read + count, stored);
        stored += count;
        used = 0;
        return same;
    };
    for (int p = 0; p < polygonCount; ++p)
    {
        const int size = topology_.faceSizes[p];
        if (mesh.GetPolygonVertexCount(p) != size)
            return false;
        const std::size_t count = static_cast<std::size_t>(std::max(size, 0));
        // The block is flushed only when the next face does not fit: 1024 quads fill it with
        // exactly 4096 corners, and the next quad triggers the comparison.
        if (used + count > BlockSize)
        {
            if (!storedMatches(polygonScratch_.data(), used))
                return false;
            // A face larger than a whole block is read and compared on its own. The buffer was
            // flushed just above, so overwriting it from the start loses nothing.
            if (count > BlockSize)
            {
                polygonScratch_.resize(count);
                mesh.GetPolygonVertexIndices(p, 0, size, polygonScratch_.data());
                if (!storedMatches(polygonScratch_.data(), count))
                    return false;
                // The face is already compared and used is 0, so the next face starts a new block.
                continue;
            }
        }
        if (count > 0)
            mesh.GetPolygonVertexIndices(p, 0, size, polygonScratch_.data() + used);
        used += count;
    }
    // Compares the last, partly filled block; with nothing left over the count is 0 and the
    // comparison succeeds.
    if (!storedMatches(polygonScratch_.data(), used))
        return false;
    if (!textureCoordinates)
        return true;
    const int channelCount = mesh.GetTextureChannelCount();
    if (channelCount != static_cast<int>(topology_.channelValueCounts.size()))
        return false;
    for (int c = 0; c < channelCount; ++c)
    {
        if (mesh.GetTextureCoordinateCount(c) != topology_.channelValueCounts[c])
            return false;
        // Walks the stored list in the polygon and corner order in which ReadRefinerTopology wrote
        // it; another loop order would report differences that do not exist.
        const int* values = topology_.channelValueIndices[c].data();
        for (int p = 0; p < polygonCount; ++p)
            for (int k = 0; k < topology_.faceSizes[p]; ++k)
                if (mesh.GetPolygonTextureCoordinateIndex(c, p, k) != *values++)
                    return false;
    }
    return true;
}

template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::ReadVertices(const IPolygonMeshT<T>& mesh)
{
    const int n = mesh.GetVertexCount();
    // Interpolation indexes the coarse points by level 0 vertex number, so a mesh with another
    // vertex count cannot be used with this refiner.
    TALVOR_REQUIRE(n == refiner_->GetLevel(0).GetNumVertices(), "");
    coarseVertices_.resize(static_cast<std::size_t>(n));
    mesh.GetVertexPositions(0, n, coarseVertices_.data());
}

// Copies one channel's coarse values. The channel must exist in the refiner, in the mesh and among
// the channels Update made room for, since each of the three is indexed with it.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::ReadTextureChannel(const IPolygonMeshT<T>& mesh, int textureChannel,
                                                            int refinedChannelCount)
{
    if (!(textureChannel < refiner_->GetNumFVarChannels()))
        ThrowAssertionFailure("textureChannel < refiner_->GetNumFVarChannels()", "", TALVOR_SOURCE_LOCATION());
    if (!(textureChannel < mesh.GetTextureChannelCount()))
        ThrowAssertionFailure("textureChannel < coarseMesh.GetTextureChannelCount()", "", TALVOR_SOURCE_LOCATION());
    if (!(textureChannel < refinedChannelCount))
        ThrowAssertionFailure("textureChannel < Size( refinedTextureCoordinates_ )", "", TALVOR_SOURCE_LOCATION());

    const int count = mesh.GetTextureCoordinateCount(textureChannel);
    // Same rule as for vertices: the value count must equal the one the refiner was built with.
    TALVOR_REQUIRE(count == refiner_->GetLevel(0).GetNumFVarValues(textureChannel), "");
    std::vector<Vector>& coarse = coarseTextureCoordinates_[textureChannel];
    coarse.resize(static_cast<std::size_t>(count));
    mesh.GetTextureCoordinates(textureChannel, 0, count, coarse.data());
}

// Flattened so that Far's interpolation and its point adaptors compile into one loop, as they do for a
// plain primvar struct.
template <typename T>
TALVOR_REFINER_INLINE_CALLS void PolygonMeshRefiner<T>::RefinerImpl::InterpolateVertices()
{
    const int maxLevel = refiner_->GetMaxLevel();
    const int finest = refiner_->GetLevel(maxLevel).GetNumVertices();
    const int coarse = static_cast<int>(coarseVertices_.size());
    // Room for the levels between coarse and finest. A cube refined twice has 8, 26 and 98
    // vertices, 132 in total, which leaves 132 - 98 - 8 = 26; refined once it leaves 0.
    intermediate_.resize(static_cast<std::size_t>(refiner_->GetNumVerticesTotal() - finest - coarse));
    refinedVertices_.resize(static_cast<std::size_t>(finest));
    const Far::PrimvarRefinerReal<T> primvar(*refiner_);
    InterpolateLevels<T>(maxLevel, coarseVertices_.data(), intermediate_, refinedVertices_.data(),
                         [&](int level, const SourcePoints<T>& source, DestinationPoints<T> destination)
                         {
                             primvar.Interpolate(level, source, destination);
                             return refiner_->GetLevel(level).GetNumVertices();
                         });
}

// Same scheme as InterpolateVertices, but with counts taken from the channel, because a vertex on
// a texture seam can have several values. It reuses intermediate_, so channels have to be
// processed one after another.
template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::InterpolateTextureChannel(int textureChannel)
{
    const std::vector<Vector>& coarse = coarseTextureCoordinates_[textureChannel];
    const int maxLevel = refiner_->GetMaxLevel();
    const int last = refiner_->GetLevel(maxLevel).GetNumFVarValues(textureChannel);
    intermediate_.resize(static_cast<std::size_t>(refiner_->GetNumFVarValuesTotal(textureChannel) - last -
                                                  static_cast<int>(coarse.size())));
    std::vector<Vector>& result = refinedTextureCoordinates_[textureChannel];
    result.resize(static_cast<std::size_t>(last));
    const Far::PrimvarRefinerReal<T> primvar(*refiner_);
    InterpolateLevels<T>(maxLevel, coarse.data(), intermediate_, result.data(),
                         [&](int level, const SourcePoints<T>& source, DestinationPoints<T> destination)
                         {
                             primvar.InterpolateFaceVarying(level, source, destination, textureChannel);
                             return refiner_->GetLevel(level).GetNumFVarValues(textureChannel);
                         });
}

template <typename T>
void PolygonMeshRefiner<T>::RefinerImpl::ComputeLimitData(bool tangents, bool normals, bool positions)
{
    const std::size_t count = refinedVertices_.size();
    const Far::PrimvarRefinerReal<T> primvar(*refiner_);
    const SourcePoints<T> source{refinedVertices_.data()};
    // Sized even when positions are not wanted, because Far's tangent evaluation also writes limit
    // positions; they are dropped afterwards.
    limitPositions_.resize(count);
    DestinationPoints<T> limitPositions{limitPositions_.data()};
    if (!tangents && !normals)
    {
        limitDu_.clear();
        limitDv_.clear();
        primvar.Limit(source, limitPositions);
        return;
    }
    limitDu_.resize(count);
    limitDv_.resize(count);
    DestinationPoints<T> du{limitDu_.data()};
    DestinationPoints<T> dv{limitDv_.data()};
    primvar.Limit(source, limitPositions, du, dv);
    if (!positions)
        limitPositions_.clear();
    // Normals are taken from the raw tangents, before these are dropped or normalised. For du =
    // (2, 0, 0) and dv = (0, 3, 0) the cross product is (0, 0, 6), normalised to (0, 0, 1);
    // swapping the operands would flip the normal.
    if (normals)
    {
        limitNormals_.resize(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            limitNormals_[i] = Cross(limitDu_[i], limitDv_[i]);
            Vector3Normalize(limitNormals_[i]);
        }
    }
    // The tangents were needed only for the normals, so they are not kept.
    if (!tangents)
    {
        limitDu_.clear();
        limitDv_.clear();
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        Vector3Normalize(limitDu_[i]);
        Vector3Normalize(limitDv_[i]);
    }
}

// --- PolygonMeshRefiner

template <typename T>
PolygonMeshRefiner<T>::PolygonMeshRefiner(const IPolygonMeshT<T>& mesh, const Settings& settings)
    : settings_(settings), impl_(std::make_unique<RefinerImpl>(mesh, settings)),
      ptexIndexTable_(std::make_unique<PtexIndexTable>(impl_->GetTopologyRefiner()))
{
}

// Defined here and not in the header because the unique_ptr members can only be destroyed where
// RefinerImpl and PtexIndexTable are complete types.
template <typename T>
PolygonMeshRefiner<T>::~PolygonMeshRefiner() = default;

// Takes a cheap path that keeps the refinement and a full path that replaces it. The full path
// works on local objects until nothing can throw any more.
template <typename T>
void PolygonMeshRefiner<T>::Update(const IPolygonMeshT<T>& mesh)
{
    // Equal corner lists hash equally, so comparing the whole topology also settles the hash; until the
    // first rebuild here the stored hash is 0 and the refinement is rebuilt.
    if (topologyHash_ != 0 && impl_->HasTopologyOf(mesh, settings_.textureCoordinates))
    {
        impl_->Update(mesh, settings_.textureCoordinates, settings_.limitTangents, settings_.limitNormals,
                      settings_.limitPositions);
        return;
    }
    RefinerTopology topology = ReadRefinerTopology(mesh, settings_.textureCoordinates);
    // Must be computed before the topology is moved into the new implementation, which leaves the
    // local arrays unspecified.
    const std::uint64_t hash = HashRange(topology.faceVertexIndices);
    RequireVertices(topology.vertexCount);
    auto impl = std::make_unique<RefinerImpl>(mesh, settings_, std::move(topology));
    // Built from the new refiner, so the table and the implementation belong together and are
    // replaced as a pair.
    auto ptexIndexTable = std::make_unique<PtexIndexTable>(impl->GetTopologyRefiner());
    // From here on there are only pointer moves and an integer assignment, so an exception above
    // leaves the old state complete.
    ptexIndexTable_ = std::move(ptexIndexTable);
    impl_ = std::move(impl);
    topologyHash_ = hash;
}

// Free function templates are not covered by instantiating the class, so other translation units
// need these explicit instantiations to link.
#define TALVOR_INSTANTIATE_REFINER(T)                                                                                  \
    template RefinerTopology ReadRefinerTopology(const IPolygonMeshT<T>&, bool);                                       \
    template int GetMaxPolygonVertexCount(const IPolygonMeshT<T>&);

TALVOR_INSTANTIATE_REFINER(float)
TALVOR_INSTANTIATE_REFINER(double)

#undef TALVOR_INSTANTIATE_REFINER

template class PolygonMeshRefiner<float>;
// Only members whose definitions are visible here are emitted; the evaluation members get their
// code from the same pair of instantiations beside their own definitions.
template class PolygonMeshRefiner<double>;

} // namespace Talvor::Geometry
