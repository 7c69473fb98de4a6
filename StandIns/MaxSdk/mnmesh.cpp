// The stand-in host's polygon mesh.

#include "mnmesh.h"

#include "MeshState.h"

#include <algorithm>
#include <stdexcept>

// Stores a polygon mesh with its map channels, vertex floats and normals, and keeps the dependent
// data in step as it changes. Element access goes through Checked, which turns a bad index into an
// exception, and counts go through Size, which treats negatives as zero. Vertex normals are
// computed on first request and reused until a resize, an invalidate call or checkNormals clears
// vertexNormalsValid_; writing a position through V or P does not clear it. Vertices and faces
// live in vectors, so pointers to them may dangle after a resize, whereas maps are held by pointer
// and keep their address when channels are added.
static_assert(sizeof(MNVert) == 20, "vertex records lie 20 bytes apart, the position after the flags word");

namespace
{

std::size_t Size(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

template <typename Container>
std::size_t Checked(int index, const Container& items, const char* what)
{
    // The sign is tested first, since the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw std::out_of_range(what);
    return static_cast<std::size_t>(index);
}

std::unique_ptr<MNMap> NewDeadMap()
{
    auto map = std::make_unique<MNMap>();
    map->SetFlag(MN_DEAD);
    return map;
}

std::unique_ptr<MNMap> CopyMap(const std::unique_ptr<MNMap>& map)
{
    // A missing map stays missing in the copy; an existing one is duplicated, so the two meshes
    // share no map.
    return map ? std::make_unique<MNMap>(*map) : nullptr;
}

Talvor::MeshCallCounts& Calls()
{
    return Talvor::MaxSdkDetail::GetMeshState().calls;
}

} // namespace

// --- MNFace

void MNFace::SetDeg(int degree)
{
    deg = degree > 0 ? degree : 0;
    // Corners below the new degree keep their vertices.
    vtx.resize(Size(deg), 0);
    tri.clear();
    // Degree 5 gives (0, 1, 2), (0, 2, 3), (0, 3, 4); a degree below 3 gives no triangle. The
    // entries are corner positions, not vertex indices.
    for (int k = 1; k + 1 < deg; ++k)
        tri.insert(tri.end(), {0, k, k + 1});
}

void MNFace::MakePoly(int degree, const int* vertices, const bool*, const bool*)
{
    SetDeg(degree);
    // The clamped deg bounds the copy, so a negative degree reads nothing. Without a list, the
    // surviving corners keep their old vertices.
    if (vertices != nullptr)
        std::copy(vertices, vertices + deg, vtx.begin());
    ClearAllFlags();
}

void MNFace::GetTriangles(Tab<int>& corners) const
{
    corners.ZeroCount();
    if (deg < 3)
        return;
    corners.Append(static_cast<int>(tri.size()), tri.data());
}

void MNFace::Clear()
{
    SetDeg(0);
    ClearAllFlags();
}

// --- MNMapFace

void MNMapFace::SetAlloc(int count)
{
    // The array only grows here, so tv may be longer than deg after SetSize lowers the degree;
    // read deg for the corner count.
    if (tv.size() < Size(count))
        tv.resize(Size(count), 0);
}

void MNMapFace::SetSize(int degree)
{
    deg = degree > 0 ? degree : 0;
    SetAlloc(deg);
}

void MNMapFace::MakePoly(int degree, const int* indices)
{
    SetSize(degree);
    // Cuts off the surplus that SetSize leaves, making tv exactly deg long.
    tv.resize(Size(deg));
    if (indices != nullptr)
        std::copy(indices, indices + deg, tv.begin());
}

void MNMapFace::Clear()
{
    deg = 0;
    tv.clear();
}

// --- MNMap

void MNMap::setNumVerts(int count)
{
    v.resize(Size(count));
}

void MNMap::setNumFaces(int count)
{
    f.resize(Size(count));
}

UVVert& MNMap::V(int i)
{
    return v[Checked(i, v, "map vertex outside the map")];
}

MNMapFace* MNMap::F(int i)
{
    return &f[Checked(i, f, "map face outside the map")];
}

void MNMap::ClearAndFree()
{
    v.clear();
    f.clear();
}

// --- MNMesh

MNMesh::MNMesh()
{
    // Hidden maps exist from the start, so M answers a dead map for them and not null.
    for (auto& map : hiddenMaps_)
        map = NewDeadMap();
}

MNMesh::MNMesh(const MNMesh& other)
    : FlagUser(other), verts_(other.verts_), faces_(other.faces_), vertexData_(other.vertexData_),
      vertexDataSupported_(other.vertexDataSupported_), vertexNormals_(other.vertexNormals_),
      vertexNormalsValid_(other.vertexNormalsValid_)
{
    maps_.reserve(other.maps_.size());
    for (const auto& map : other.maps_)
        maps_.push_back(CopyMap(map));
    for (std::size_t i = 0; i < hiddenMaps_.size(); ++i)
        hiddenMaps_[i] = CopyMap(other.hiddenMaps_[i]);
    if (other.normalSpec_)
    {
        normalSpec_ = std::make_unique<MNNormalSpec>(*other.normalSpec_);
        // A copied set that still names the source mesh as parent must move to this one, or it
        // would refer to a mesh with its own lifetime. A set with another parent keeps it.
        if (normalSpec_->GetParent() == &other)
            normalSpec_->SetParent(this);
    }
}

MNMesh& MNMesh::operator=(const MNMesh& other)
{
    if (this != &other)
    {
        // All copying happens before the first member changes, so a failed allocation here leaves
        // this mesh as it was.
        MNMesh copy(other);
        FlagUser::operator=(copy);
        verts_ = std::move(copy.verts_);
        faces_ = std::move(copy.faces_);
        maps_ = std::move(copy.maps_);
        hiddenMaps_ = std::move(copy.hiddenMaps_);
        vertexData_ = std::move(copy.vertexData_);
        vertexDataSupported_ = std::move(copy.vertexDataSupported_);
        normalSpec_ = std::move(copy.normalSpec_);
        // The copy constructor tied the normals to the local copy, which dies at the end of this
        // block.
        if (normalSpec_ && normalSpec_->GetParent() == &copy)
            normalSpec_->SetParent(this);
        vertexNormals_ = std::move(copy.vertexNormals_);
        vertexNormalsValid_ = copy.vertexNormalsValid_;
    }
    return *this;
}

MNMesh::~MNMesh() = default;

MNVert* MNMesh::V(int i)
{
    return &verts_[Checked(i, verts_, "vertex outside the mesh")];
}

const MNVert* MNMesh::V(int i) const
{
    return &verts_[Checked(i, verts_, "vertex outside the mesh")];
}

MNFace* MNMesh::F(int i)
{
    return &faces_[Checked(i, faces_, "face outside the mesh")];
}

const MNFace* MNMesh::F(int i) const
{
    return &faces_[Checked(i, faces_, "face outside the mesh")];
}

void MNMesh::setNumVerts(int count)
{
    verts_.resize(Size(count));
    // Each supported channel must keep one float per vertex. Growth adds zeros; shrinking drops
    // the tail. Pointers from GetVD may dangle afterwards.
    for (std::size_t channel = 0; channel < vertexData_.size(); ++channel)
        if (vertexDataSupported_[channel])
            vertexData_[channel].resize(verts_.size(), 0.0f);
    vertexNormalsValid_ = false;
}

void MNMesh::setNumFaces(int count)
{
    faces_.resize(Size(count));
    vertexNormalsValid_ = false;
}

int MNMesh::NewVert(const Point3& p)
{
    setNumVerts(VNum() + 1);
    verts_.back().p = p;
    return VNum() - 1;
}

int MNMesh::NewFace(int, int degree, const int* vertices, const bool* visibleEdges, const bool* selectedEdges)
{
    // initFace is ignored. Growing the array can move the faces, so the reference is taken only
    // after this call.
    setNumFaces(FNum() + 1);
    MNFace& face = faces_.back();
    face.MakePoly(degree, vertices, visibleEdges, selectedEdges);
    face.smGroup = 1;
    return FNum() - 1;
}

// Assigning a fresh mesh also clears the mesh's own flags and leaves the hidden maps empty and
// dead.
void MNMesh::ClearAndFree()
{
    *this = MNMesh();
}

std::unique_ptr<MNMap>* MNMesh::MapSlot(int channel)
{
    if (channel >= 0 && channel < MNum())
        return &maps_[static_cast<std::size_t>(channel)];
    // Hidden channels count downwards: -1 lands on slot 0 and -2 on slot 1, while channel 0
    // belongs to maps_.
    if (channel < 0 && channel >= -NUM_HIDDENMAPS)
        return &hiddenMaps_[static_cast<std::size_t>(-channel - 1)];
    return nullptr;
}

void MNMesh::SetMapNum(int count)
{
    const std::size_t old = maps_.size();
    // Lowering the count destroys the maps above it, and pointers obtained from M for them become
    // invalid.
    maps_.resize(Size(count));
    for (std::size_t i = old; i < maps_.size(); ++i)
        maps_[i] = NewDeadMap();
}

MNMap* MNMesh::M(int channel)
{
    std::unique_ptr<MNMap>* slot = MapSlot(channel);
    return slot != nullptr ? slot->get() : nullptr;
}

const MNMap* MNMesh::M(int channel) const
{
    if (channel >= 0 && channel < MNum())
        return maps_[static_cast<std::size_t>(channel)].get();
    if (channel < 0 && channel >= -NUM_HIDDENMAPS)
        return hiddenMaps_[static_cast<std::size_t>(-channel - 1)].get();
    return nullptr;
}

void MNMesh::ClearMap(int channel)
{
    if (MNMap* map = M(channel))
    {
        // Emptying a map leaves its flags alone, so the dead mark is set separately.
        map->ClearAndFree();
        map->SetFlag(MN_DEAD);
    }
}

bool MNMesh::vDataSupport(int channel) const
{
    return channel >= 0 && static_cast<std::size_t>(channel) < vertexDataSupported_.size() &&
           vertexDataSupported_[static_cast<std::size_t>(channel)];
}

void MNMesh::setVDataSupport(int channel, bool support)
{
    if (channel < 0)
        return;
    const std::size_t c = static_cast<std::size_t>(channel);
    // Both tables grow together, because vDataSupport checks only the length of the flag table
    // before GetVD indexes the data.
    if (vertexData_.size() <= c)
    {
        vertexData_.resize(c + 1);
        vertexDataSupported_.resize(c + 1, false);
    }
    // Asking again for a supported channel keeps its values; only a newly supported one is filled
    // with zeros.
    if (support && !vertexDataSupported_[c])
        vertexData_[c].assign(verts_.size(), 0.0f);
    else if (!support)
        vertexData_[c].clear();
    vertexDataSupported_[c] = support;
}

float* MNMesh::GetVD(int channel)
{
    return vDataSupport(channel) ? vertexData_[static_cast<std::size_t>(channel)].data() : nullptr;
}

const float* MNMesh::GetVD(int channel) const
{
    return const_cast<MNMesh*>(this)->GetVD(channel);
}

Point3 MNMesh::GetFaceNormal(int face, bool normalize) const
{
    const MNFace& f = *F(face);
    Point3 sum;
    if (f.deg >= 3)
    {
        const Point3& p0 = P(f.vtx[0]);
        // The fan is taken from corner 0 whatever tri holds. A unit square in the xy plane,
        // counter-clockwise, gives (0, 0, 1) twice, so the sum is (0, 0, 2), twice its area. In a
        // concave polygon, triangles that turn the other way subtract.
        for (int k = 1; k + 1 < f.deg; ++k)
            sum += (P(f.vtx[k]) - p0) ^ (P(f.vtx[k + 1]) - p0);
    }
    return normalize ? sum.Normalize() : sum;
}

Point3 MNMesh::GetVertexNormal(int vertex) const
{
    // Needed even when the normals are current, since the final access is unchecked.
    Checked(vertex, verts_, "vertex outside the mesh");
    if (!vertexNormalsValid_)
    {
        vertexNormals_.assign(verts_.size(), Point3());
        for (int i = 0; i < FNum(); ++i)
        {
            const MNFace& f = faces_[static_cast<std::size_t>(i)];
            if (f.GetFlag(MN_DEAD) || f.deg < 3)
                continue;
            // Left unnormalised so that each face weighs in by its area: a face twice as large
            // pulls the vertex normal twice as hard.
            const Point3 n = GetFaceNormal(i, false);
            for (int k = 0; k < f.deg; ++k)
                vertexNormals_[Checked(f.vtx[k], verts_, "face corner names no vertex")] += n;
        }
        for (Point3& n : vertexNormals_)
            n = n.Normalize();
        // Set only after the whole table is done, so an exception from a bad corner leaves the
        // normals marked stale.
        vertexNormalsValid_ = true;
    }
    return vertexNormals_[static_cast<std::size_t>(vertex)];
}

void MNMesh::checkNormals(bool)
{
    ++Calls().checkNormals;
    // Forces a rebuild even when the normals count as current, which picks up positions written
    // directly.
    vertexNormalsValid_ = false;
    // Asking for one vertex computes the whole table; an empty mesh has no vertex 0 and would
    // throw.
    if (VNum() > 0)
        GetVertexNormal(0);
}

void MNMesh::SpecifyNormals()
{
    if (!normalSpec_)
        normalSpec_ = std::make_unique<MNNormalSpec>();
}

void MNMesh::ClearSpecifiedNormals()
{
    normalSpec_.reset();
}

void MNMesh::InvalidateGeomCache()
{
    ++Calls().invalidateGeomCache;
    vertexNormalsValid_ = false;
}

// The argument has no effect: the normals go stale either way.
void MNMesh::InvalidateTopoCache(bool)
{
    ++Calls().invalidateTopoCache;
    vertexNormalsValid_ = false;
}

void MNMesh::FillInMesh()
{
    // Only the call is counted; no mesh data changes.
    ++Calls().fillInMesh;
}

Box3 MNMesh::getBoundingBox(const Matrix3* transform, bool targetsOnly) const
{
    Box3 box;
    for (const MNVert& v : verts_)
    {
        // Dead vertices never widen the box, selected or not. If all are skipped, the box stays as
        // constructed.
        if (v.GetFlag(MN_DEAD) || (targetsOnly && !v.GetFlag(MN_SEL)))
            continue;
        box += transform != nullptr ? v.p * *transform : v.p;
    }
    return box;
}

namespace
{

template <typename Items>
bool ByFlag(const Items& items, BitArray& set, DWORD flags, DWORD fmask)
{
    // Passing flags 0 with fmask MN_DEAD finds the live items. With both 0 the mask is empty and
    // every item matches.
    const DWORD mask = fmask != 0 ? fmask : flags;
    set.SetSize(static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        if ((items[i].ExportFlags() & mask) == (flags & mask))
            set.Set(static_cast<int>(i));
    return !set.IsEmpty();
}

} // namespace

bool MNMesh::getVerticesByFlag(BitArray& set, DWORD flags, DWORD fmask) const
{
    return ByFlag(verts_, set, flags, fmask);
}

bool MNMesh::getFacesByFlag(BitArray& set, DWORD flags, DWORD fmask) const
{
    return ByFlag(faces_, set, flags, fmask);
}

void MNMesh::VertexSelect(const BitArray& set)
{
    // Only MN_SEL changes, on dead vertices too; the other flags stay.
    for (std::size_t i = 0; i < verts_.size(); ++i)
        verts_[i].SetFlag(MN_SEL, set[static_cast<int>(i)]);
}

void MNMesh::FaceSelect(const BitArray& set)
{
    for (std::size_t i = 0; i < faces_.size(); ++i)
        faces_[i].SetFlag(MN_SEL, set[static_cast<int>(i)]);
}
