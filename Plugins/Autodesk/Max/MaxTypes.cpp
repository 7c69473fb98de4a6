/*
 * Implements the handle that owns a private copy of a polygon mesh and derives a triangle list
 * from it on demand. The raw pointer doubles as the state: it is set while the copy is held and
 * null after a release, discard or move, and access to the mesh checks it first. Release runs the
 * cache upkeep the construction flags call for and then discards, while the destructor and move
 * assignment discard directly. Both triangle getters go through one builder, which reuses its
 * result until it is invalidated or the polygon count changes.
 */
#include "Plugins/Autodesk/Max/MaxTypes.h"

#include "NativeTools/AssertionHandler.h"

#include <tab.h>

#include <utility>

namespace Talvor::Plugins
{

namespace
{

[[noreturn]] void ThrowReleased(const char* function)
{
    // The caller passes the operator's name so that the report shows which access failed; the file
    // and line are those of this helper.
    ThrowAssertionFailure("*this != nullptr", "", Log::SourceLocation(__FILE__, function, __LINE__));
}

constexpr const char* ArrowName = "Talvor::Plugins::MaxTriangleMeshAccess::operator ->";
constexpr const char* StarName = "Talvor::Plugins::MaxTriangleMeshAccess::operator *";

} // namespace

// Flags are tested bit by bit: 17 (16 + 1) announces changed positions and requests normals,
// leaving the changed-normals mark off.
MaxTriangleMeshAccess::MaxTriangleMeshAccess(const MNMesh& mesh, bool readOnly, unsigned flags)
    : owner_(std::make_shared<MNMesh>(mesh)), readOnly_(readOnly), normalsChanged_((flags & NormalsChanged) != 0),
      positionsChanged_((flags & PositionsChanged) != 0), normalsRequested_((flags & NormalsRequested) != 0)
{
    // Set in the body because mesh_ is declared before owner_ and so is initialised before the
    // copy exists.
    mesh_ = owner_.get();
    // Runs on a read-only handle too, since it touches only the private copy.
    if (normalsRequested_)
        mesh_->checkNormals(true);
}

MaxTriangleMeshAccess::MaxTriangleMeshAccess(const MNMesh& mesh, unsigned flags)
    : MaxTriangleMeshAccess(mesh, true, flags)
{
}

// Ownership moves but the mesh stays at its address, so the raw pointer remains valid in the new
// handle. The old one is left as after Discard: null mesh, no view, empty vectors.
MaxTriangleMeshAccess::MaxTriangleMeshAccess(MaxTriangleMeshAccess&& other) noexcept
    : mesh_(std::exchange(other.mesh_, nullptr)), owner_(std::move(other.owner_)), readOnly_(other.readOnly_),
      normalsChanged_(other.normalsChanged_), positionsChanged_(other.positionsChanged_),
      normalsRequested_(other.normalsRequested_), faceVertexCount_(other.faceVertexCount_),
      triangleViewBuilt_(std::exchange(other.triangleViewBuilt_, false)),
      triangleViewPolygonCount_(other.triangleViewPolygonCount_), triangles_(std::move(other.triangles_)),
      firstTriangleOfPolygon_(std::move(other.firstTriangleOfPolygon_))
{
    other.triangles_.clear();
    other.firstTriangleOfPolygon_.clear();
}

MaxTriangleMeshAccess& MaxTriangleMeshAccess::operator=(MaxTriangleMeshAccess&& other) noexcept
{
    // Without this test a self-assignment would discard the very mesh it is meant to keep.
    if (this != &other)
    {
        Discard();
        mesh_ = std::exchange(other.mesh_, nullptr);
        owner_ = std::move(other.owner_);
        readOnly_ = other.readOnly_;
        normalsChanged_ = other.normalsChanged_;
        positionsChanged_ = other.positionsChanged_;
        normalsRequested_ = other.normalsRequested_;
        faceVertexCount_ = other.faceVertexCount_;
        triangleViewBuilt_ = std::exchange(other.triangleViewBuilt_, false);
        triangleViewPolygonCount_ = other.triangleViewPolygonCount_;
        triangles_ = std::move(other.triangles_);
        firstTriangleOfPolygon_ = std::move(other.firstTriangleOfPolygon_);
        other.triangles_.clear();
        other.firstTriangleOfPolygon_.clear();
    }
    return *this;
}

MaxTriangleMeshAccess::~MaxTriangleMeshAccess()
{
    Discard();
}

MNMesh* MaxTriangleMeshAccess::operator->()
{
    if (mesh_ == nullptr)
        ThrowReleased(ArrowName);
    return mesh_;
}

const MNMesh* MaxTriangleMeshAccess::operator->() const
{
    if (mesh_ == nullptr)
        ThrowReleased(ArrowName);
    return mesh_;
}

MNMesh& MaxTriangleMeshAccess::operator*()
{
    if (mesh_ == nullptr)
        ThrowReleased(StarName);
    return *mesh_;
}

const MNMesh& MaxTriangleMeshAccess::operator*() const
{
    if (mesh_ == nullptr)
        ThrowReleased(StarName);
    return *mesh_;
}

// Gives a writable mesh from a const handle, which the const triangle builder and the family
// struct go through; a released handle is reported under the arrow operator's name.
MNMesh& MaxTriangleMeshAccess::Mesh() const
{
    if (mesh_ == nullptr)
        ThrowReleased(ArrowName);
    return *mesh_;
}

void MaxTriangleMeshAccess::Release()
{
    if (mesh_ != nullptr && !readOnly_)
    {
        // The geometry cache is dropped before the normals are brought up to date, so they are not
        // worked out beside stale geometry data. Flag 1 leads to both steps, flag 2 to the second
        // alone.
        if (positionsChanged_)
            mesh_->InvalidateGeomCache();
        if (normalsChanged_ || positionsChanged_)
            mesh_->checkNormals(true);
    }
    Discard();
}

void MaxTriangleMeshAccess::Discard()
{
    // The flags and the read-only mark are kept, so their getters still answer afterwards. The
    // stored polygon count may stay as it is because it counts only while triangleViewBuilt_ is
    // true.
    mesh_ = nullptr;
    owner_.reset();
    triangleViewBuilt_ = false;
    triangles_.clear();
    firstTriangleOfPolygon_.clear();
}

const std::vector<TriangleEntry>& MaxTriangleMeshAccess::GetTriangles() const
{
    // The returned reference is to the handle's own vector, so a later rebuild, discard or move
    // changes what it shows.
    BuildTriangleCache();
    return triangles_;
}

const std::vector<std::int32_t>& MaxTriangleMeshAccess::GetFirstTriangleOfPolygon() const
{
    BuildTriangleCache();
    return firstTriangleOfPolygon_;
}

void MaxTriangleMeshAccess::BuildTriangleCache() const
{
    const MNMesh& mesh = Mesh();
    const int polygonCount = mesh.FNum();
    if (triangleViewBuilt_ && triangleViewPolygonCount_ == polygonCount)
        return;
    triangles_.clear();
    firstTriangleOfPolygon_.clear();
    triangles_.reserve(static_cast<std::size_t>(polygonCount));
    firstTriangleOfPolygon_.reserve(static_cast<std::size_t>(polygonCount));
    Tab<int> corners;
    for (int p = 0; p < polygonCount; ++p)
    {
        // Pushed before the dead test so that the index stays equal to the polygon number. A quad,
        // a dead polygon and a triangle give the first entries 0, 2, 2 and three triangles,
        // numbered 0, 1 and 0 within polygons 0, 0 and 2.
        firstTriangleOfPolygon_.push_back(static_cast<std::int32_t>(triangles_.size()));
        const MNFace& face = *mesh.F(p);
        if (face.GetFlag(MN_DEAD))
            continue;
        face.GetTriangles(corners);
        // The tab holds three corners per triangle, so k steps by 3 while n counts the triangles
        // of this polygon.
        for (int k = 0, n = 0; k + 2 < corners.Count(); k += 3, ++n)
            triangles_.push_back({*corners.Addr(k), *corners.Addr(k + 1), *corners.Addr(k + 2), n, p});
    }
    // Recorded only once both vectors are complete, so a build cut short by an exception is not
    // taken for the view of the present count.
    triangleViewBuilt_ = true;
    triangleViewPolygonCount_ = polygonCount;
}

} // namespace Talvor::Plugins
