#pragma once
// Stands in for the host's triangle mesh and its faces: vertices, triangles with smoothing groups, a
// material id kept in the upper 16 bits of the face's flags word and three edge-visibility bits. Where the
// host would read or write outside its arrays the stand-in throws std::out_of_range.

#include "box3.h"
#include "matrix3.h"
#include "maxtypes.h"
#include "point3.h"

#include <vector>

// Edge-visibility bits of a face: edge a from vertex 0 to 1, b from 1 to 2, c from 2 to 0.
constexpr DWORD EDGE_A = 1;
constexpr DWORD EDGE_B = 2;
constexpr DWORD EDGE_C = 4;
constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;
constexpr DWORD FACE_HIDDEN = 1u << 3;
// The material id's place in the flags word.
constexpr int FACE_MATID_SHIFT = 16;
constexpr DWORD FACE_MATID_MASK = 0xFFFF;

class Face
{
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;

    void setVerts(int a, int b, int c);
    void setVerts(const int* vertices) { setVerts(vertices[0], vertices[1], vertices[2]); }
    DWORD getVert(int corner) const { return v[corner]; }
    void setSmGroup(DWORD groups) { smGroup = groups; }
    DWORD getSmGroup() const { return smGroup; }
    // Replaces the material bits; the lower 16 bits of the flags stay.
    void setMatID(MtlID id);
    MtlID getMatID() const { return static_cast<MtlID>((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    // Non-zero makes the edge visible.
    void setEdgeVisFlags(int a, int b, int c);
    void setEdgeVis(int edge, int visible);
    int getEdgeVis(int edge) const { return (flags & (EDGE_A << edge)) != 0 ? 1 : 0; }
    void Hide() { flags |= FACE_HIDDEN; }
    void Show() { flags &= ~FACE_HIDDEN; }
    bool Hidden() const { return (flags & FACE_HIDDEN) != 0; }
};

class Mesh
{
public:
    std::vector<Point3> verts;
    std::vector<Face> faces;

    int getNumVerts() const { return static_cast<int>(verts.size()); }
    int getNumFaces() const { return static_cast<int>(faces.size()); }
    // keep = false drops the old contents; new vertices are the origin, new faces all zero.
    bool setNumVerts(int count, bool keep = false);
    bool setNumFaces(int count, bool keep = false);
    // Throw std::out_of_range outside the vertices.
    void setVert(int i, const Point3& p);
    Point3& getVert(int i);
    const Point3& getVert(int i) const;

    void InvalidateGeomCache();
    void InvalidateTopologyCache();
    // The box around the vertices, computed by buildBoundingBox (empty before).
    void buildBoundingBox();
    Box3 getBoundingBox(const Matrix3* transform = nullptr) const;
    // The list of visible edges, each once (vertex pairs in face order); built by BuildVisEdgeList.
    void BuildVisEdgeList();
    const std::vector<std::pair<DWORD, DWORD>>& VisibleEdges() const { return visibleEdges_; }
    // Face normals (normalised cross product of the edges 0-1 and 1-2) and vertex normals (the normalised
    // sum of the normals of the faces around each vertex, by smoothing group ignored).
    void checkNormals(bool illegalOnly);
    void buildNormals();
    Point3 getFaceNormal(int face) const;
    Point3 getNormal(int vertex) const;

private:
    Box3 boundingBox_;
    std::vector<std::pair<DWORD, DWORD>> visibleEdges_;
    std::vector<Point3> faceNormals_;
    std::vector<Point3> vertexNormals_;
    bool normalsValid_ = false;
};
