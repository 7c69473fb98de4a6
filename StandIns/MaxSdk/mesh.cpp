// The stand-in host's triangle mesh.

#include "mesh.h"

#include <algorithm>
#include <set>
#include <stdexcept>

// Keeps triangle data together with three derived results: a bounding box, a list of visible
// edges, and normals. The box and the edge list are filled by their own build calls, while the
// normal getters rebuild on demand when normalsValid_ is false. Resizing and the invalidate calls
// reset that flag; writing a vertex does not, so InvalidateGeomCache must follow an edit of
// positions.
void Face::setVerts(int a, int b, int c)
{
    v[0] = static_cast<DWORD>(a);
    v[1] = static_cast<DWORD>(b);
    v[2] = static_cast<DWORD>(c);
}

void Face::setMatID(MtlID id)
{
    // The cast comes before the shift because an id of 0x8000 or more, promoted to int, would
    // reach the sign bit. Id 5 becomes 0x00050000.
    flags = (flags & ~(FACE_MATID_MASK << FACE_MATID_SHIFT)) | (DWORD(id) << FACE_MATID_SHIFT);
}

void Face::setEdgeVisFlags(int a, int b, int c)
{
    setEdgeVis(0, a);
    setEdgeVis(1, b);
    setEdgeVis(2, c);
}

void Face::setEdgeVis(int edge, int visible)
{
    // The edge must be 0 to 2; 3 would give the FACE_HIDDEN bit.
    const DWORD bit = EDGE_A << edge;
    flags = visible != 0 ? (flags | bit) : (flags & ~bit);
}

bool Mesh::setNumVerts(int count, bool keep)
{
    if (!keep)
        verts.clear();
    verts.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    normalsValid_ = false;
    return true;
}

bool Mesh::setNumFaces(int count, bool keep)
{
    if (!keep)
        faces.clear();
    faces.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    normalsValid_ = false;
    return true;
}

void Mesh::setVert(int i, const Point3& p)
{
    getVert(i) = p;
}

Point3& Mesh::getVert(int i)
{
    if (i < 0 || i >= getNumVerts())
        throw std::out_of_range("vertex outside the mesh");
    return verts[static_cast<std::size_t>(i)];
}

const Point3& Mesh::getVert(int i) const
{
    return const_cast<Mesh*>(this)->getVert(i);
}

void Mesh::InvalidateGeomCache()
{
    boundingBox_.Init();
    normalsValid_ = false;
}

void Mesh::InvalidateTopologyCache()
{
    visibleEdges_.clear();
    normalsValid_ = false;
}

void Mesh::buildBoundingBox()
{
    boundingBox_.Init();
    for (const Point3& p : verts)
        boundingBox_ += p;
}

Box3 Mesh::getBoundingBox(const Matrix3* transform) const
{
    if (transform == nullptr)
        return boundingBox_;
    Box3 box;
    // Transforming each vertex instead of the stored box keeps the result tight under rotation and
    // needs no earlier buildBoundingBox.
    for (const Point3& p : verts)
        box += p * *transform;
    return box;
}

void Mesh::BuildVisEdgeList()
{
    visibleEdges_.clear();
    std::set<std::pair<DWORD, DWORD>> seen;
    for (const Face& face : faces)
        for (int e = 0; e < 3; ++e)
        {
            if (!face.getEdgeVis(e))
                continue;
            const DWORD a = face.v[e];
            const DWORD b = face.v[(e + 1) % 3];
            // The sorted pair makes 1-2 and 2-1 one edge. Faces (0, 1, 2) and (2, 1, 3) share it,
            // and the list keeps (1, 2), the direction of the first face that shows it.
            if (seen.insert({std::min(a, b), std::max(a, b)}).second)
                visibleEdges_.emplace_back(a, b);
        }
}

void Mesh::checkNormals(bool)
{
    if (!normalsValid_)
        buildNormals();
}

void Mesh::buildNormals()
{
    faceNormals_.assign(faces.size(), Point3());
    vertexNormals_.assign(verts.size(), Point3());
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        const Face& face = faces[i];
        // getVert throws on a bad corner, which guards the unchecked vertexNormals_ access below.
        const Point3 n =
            ((getVert(int(face.v[1])) - getVert(int(face.v[0]))) ^ (getVert(int(face.v[2])) - getVert(int(face.v[1]))))
                .Normalize();
        faceNormals_[i] = n;
        // n has unit length, so large and small faces weigh the same at a shared vertex.
        for (DWORD v : face.v)
            vertexNormals_[v] += n;
    }
    for (Point3& n : vertexNormals_)
        n = n.Normalize();
    normalsValid_ = true;
}

Point3 Mesh::getFaceNormal(int face) const
{
    if (!normalsValid_)
        const_cast<Mesh*>(this)->buildNormals();
    return faceNormals_.at(static_cast<std::size_t>(face));
}

Point3 Mesh::getNormal(int vertex) const
{
    if (!normalsValid_)
        const_cast<Mesh*>(this)->buildNormals();
    return vertexNormals_.at(static_cast<std::size_t>(vertex));
}
