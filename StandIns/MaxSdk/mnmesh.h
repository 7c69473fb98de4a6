#pragma once
// Stands in for the host's editable polygon mesh and its parts: vertices, faces of any degree, map channels
// (channel 0 the vertex colours, 1 and up the texture channels, -1 and -2 the hidden ones), per-vertex
// float data channels, specified normals, material ids and smoothing groups, selection and dead flags.
// It holds the data in memory and does to it what the host's operations do. Where the host would read or
// write outside its arrays (a vertex, face or map face index out of range) the stand-in throws
// std::out_of_range, so that tests see the fault. Calls that keep the host's caches in order are counted
// (MaxSdkControl::MeshCalls).

#include "MNNormalSpec.h"
#include "bitarray.h"
#include "box3.h"
#include "matrix3.h"
#include "maxtypes.h"
#include "point3.h"
#include "tab.h"

#include <array>
#include <memory>
#include <vector>

namespace Talvor
{
class MaxSdkControl;
} // namespace Talvor

// Flags of vertices, faces, maps and meshes.
constexpr DWORD MN_SEL = 1;
constexpr DWORD MN_DEAD = 2;

// Hidden map channels below 0.
constexpr int NUM_HIDDENMAPS = 2;
constexpr int MAP_SHADING = -1;
constexpr int MAP_ALPHA = -2;

// The per-vertex float channel that holds the soft-selection weights.
constexpr int VDATA_SELECT = 0;

class FlagUser
{
public:
    bool GetFlag(DWORD flag) const { return (flags_ & flag) != 0; }
    void SetFlag(DWORD flag, bool value = true) { flags_ = value ? (flags_ | flag) : (flags_ & ~flag); }
    void ClearFlag(DWORD flag) { flags_ &= ~flag; }
    void ClearAllFlags() { flags_ = 0; }
    DWORD ExportFlags() const { return flags_; }
    void ImportFlags(DWORD flags) { flags_ = flags; }

private:
    DWORD flags_ = 0;
};

// A vertex: its flags word, then its position, then the vertex it was made from (-1 for none). Vertex
// records lie in one array, 20 bytes apart.
class MNVert : public FlagUser
{
public:
    Point3 p;
    int orig = -1;
};

// A polygon: degree, vertex list, smoothing groups, material id, flags and its triangulation (3 * (deg - 2)
// corners, a fan from corner 0 unless set otherwise).
class MNFace : public FlagUser
{
public:
    int deg = 0;
    std::vector<int> vtx;
    std::vector<int> tri;
    DWORD smGroup = 0;
    MtlID material = 0;

    // Sizes the vertex list (new corners name vertex 0) and resets the triangulation to the fan.
    void SetDeg(int degree);
    // Makes the face a fresh polygon over the vertices: degree, vertex list and fan triangulation set,
    // flags cleared; smoothing groups and material are kept. The visibility and selection arrays are
    // optional and not kept.
    void MakePoly(int degree, const int* vertices, const bool* visibleEdges = nullptr,
                  const bool* selectedEdges = nullptr);
    // Fills the list with the triangulation's corners (positions in the vertex list), three per triangle;
    // a face of fewer than three corners gives none.
    void GetTriangles(Tab<int>& corners) const;
    int TriNum() const { return deg > 2 ? deg - 2 : 0; }
    // Degree 0, no vertices, flags cleared.
    void Clear();
};

// A map face: degree and one map-vertex index per corner.
class MNMapFace
{
public:
    int deg = 0;
    std::vector<int> tv;

    // Room for at least count indices; the degree stays.
    void SetAlloc(int count);
    // Degree and room for it.
    void SetSize(int degree);
    void MakePoly(int degree, const int* indices);
    void Clear();
};

// A map channel: map vertices (u, v, w) and one map face per polygon. An empty array stands for the host's
// missing one.
class MNMap : public FlagUser
{
public:
    std::vector<UVVert> v;
    std::vector<MNMapFace> f;

    int VNum() const { return static_cast<int>(v.size()); }
    int FNum() const { return static_cast<int>(f.size()); }
    // New vertices are the origin, new faces have degree 0; existing entries stay.
    void setNumVerts(int count);
    void setNumFaces(int count);
    // Throws std::out_of_range outside the arrays.
    UVVert& V(int i);
    MNMapFace* F(int i);
    void ClearAndFree();
};

class GraphicsWindow;
class HitRegion;
class Material;
class SubObjHitList;

// The picking flag that asks SubObjectHitTest for faces.
constexpr DWORD SUBHIT_MNFACES = 1u << 25;

class MNMesh : public FlagUser
{
public:
    MNMesh();
    MNMesh(const MNMesh& other);
    MNMesh& operator=(const MNMesh& other);
    ~MNMesh();

    int VNum() const { return static_cast<int>(verts_.size()); }
    int FNum() const { return static_cast<int>(faces_.size()); }
    // Throw std::out_of_range outside the arrays.
    MNVert* V(int i);
    const MNVert* V(int i) const;
    MNFace* F(int i);
    const MNFace* F(int i) const;
    Point3& P(int i) { return V(i)->p; }
    const Point3& P(int i) const { return V(i)->p; }

    // New vertices lie at the origin, new faces have degree 0; the float data channels follow the vertices.
    void setNumVerts(int count);
    void setNumFaces(int count);
    // Appends a vertex; returns its index.
    int NewVert(const Point3& p);
    // Appends a polygon over the vertices with smoothing group 1 and material 0; returns its index.
    int NewFace(int initFace, int degree, const int* vertices, const bool* visibleEdges = nullptr,
                const bool* selectedEdges = nullptr);
    // Empties the mesh: no vertices, faces, maps (the hidden ones empty), data channels or specified normals.
    void ClearAndFree();

    // Map channels 0 .. MNum() - 1 and the hidden ones down to -NUM_HIDDENMAPS (there from the start, empty
    // and dead). M answers null outside them and for a channel whose map is missing.
    int MNum() const { return static_cast<int>(maps_.size()); }
    // Keeps the maps below count; new maps are empty and dead.
    void SetMapNum(int count);
    MNMap* M(int channel);
    const MNMap* M(int channel) const;
    // Empties the map and marks it dead.
    void ClearMap(int channel);

    // Per-vertex float data channels.
    bool vDataSupport(int channel) const;
    // A new channel holds one 0 per vertex; false removes the channel.
    void setVDataSupport(int channel, bool support = true);
    // The channel's floats, one per vertex; null when the channel is not supported.
    float* GetVD(int channel);
    const float* GetVD(int channel) const;

    // The face's normal: the sum of the cross products of its fan triangles (twice the area vector of a
    // flat polygon), normalised when asked; a face of fewer than three corners or of no area gives zero.
    Point3 GetFaceNormal(int face, bool normalize = false) const;
    // The vertex's normal: the normalised sum of the normals of the live faces around it (zero when they
    // add up to nothing). Computed on first use after a geometry change; checkNormals brings them up to date
    // at once.
    Point3 GetVertexNormal(int vertex) const;
    void checkNormals(bool illegalNormalsOnly);

    // The specified normals, null while the mesh has none.
    MNNormalSpec* GetSpecifiedNormals() { return normalSpec_.get(); }
    const MNNormalSpec* GetSpecifiedNormals() const { return normalSpec_.get(); }
    // Creates an empty set of specified normals when there is none.
    void SpecifyNormals();
    void ClearSpecifiedNormals();

    // Cache upkeep after changes: the geometry (positions), the topology (faces), and the derived tables.
    void InvalidateGeomCache();
    void InvalidateTopoCache(bool alsoGeometry = true);
    void FillInMesh();

    // Viewport picking through the window's view (flags with SUBHIT_MNFACES; other flags pick nothing):
    // a record (depth, face) for each live face that the ray under the region's point meets in front of
    // the view, the mesh placed by the window's transform, in face order. True when anything was hit.
    BOOL SubObjectHitTest(GraphicsWindow* gw, Material* ma, HitRegion* hr, DWORD flags, SubObjHitList& hitList,
                          int numMat = 1);

    // The box around every vertex, transformed when a transform is given; targetsOnly restricts it to
    // selected vertices. Empty for a mesh without vertices.
    Box3 getBoundingBox(const Matrix3* transform = nullptr, bool targetsOnly = false) const;

    // Sizes the array to the vertex (face) count and sets bit i when (flags of i & mask) == (flags & mask),
    // mask being fmask or, when fmask is 0, flags. Returns whether any bit is set.
    bool getVerticesByFlag(BitArray& set, DWORD flags, DWORD fmask = 0) const;
    bool getFacesByFlag(BitArray& set, DWORD flags, DWORD fmask = 0) const;
    // Sets or clears the selection flag of each vertex (face) by its bit; bits beyond the array clear it.
    void VertexSelect(const BitArray& set);
    void FaceSelect(const BitArray& set);

private:
    friend class Talvor::MaxSdkControl;

    std::unique_ptr<MNMap>* MapSlot(int channel);

    std::vector<MNVert> verts_;
    std::vector<MNFace> faces_;
    std::vector<std::unique_ptr<MNMap>> maps_;
    std::array<std::unique_ptr<MNMap>, NUM_HIDDENMAPS> hiddenMaps_;
    std::vector<std::vector<float>> vertexData_; // an empty entry: channel not supported
    std::vector<bool> vertexDataSupported_;
    std::unique_ptr<MNNormalSpec> normalSpec_;
    mutable std::vector<Point3> vertexNormals_;
    mutable bool vertexNormalsValid_ = false;
};
