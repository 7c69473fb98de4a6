// The stand-in host's specified normals.

#include "MNNormalSpec.h"

#include <stdexcept>

namespace
{

// Tests the sign before the cast, since -1 as std::size_t would be the largest value. With a size
// of 3, indexes 0 to 2 pass, while -1 and 3 throw with what as the message.
std::size_t Checked(int index, std::size_t size, const char* what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range(what);
    return static_cast<std::size_t>(index);
}

} // namespace

// Both vectors change size together, so a corner index is valid in both or in neither. Remaining
// corners keep their normal and mark; going from degree 4 to 3 and back leaves corner 3 with -1
// and unspecified. A negative degree counts as 0.
void MNNormalFace::SetDegree(int degree)
{
    const std::size_t size = degree > 0 ? static_cast<std::size_t>(degree) : 0;
    normalIds_.resize(size, -1);
    specified_.resize(size, false);
}

int MNNormalFace::GetNormalID(int corner) const
{
    return normalIds_[Checked(corner, normalIds_.size(), "normal face corner outside its degree")];
}

// Leaves the specified mark as it was, unlike SpecifyNormalID. The id is not checked against the
// pool, which the face does not know.
void MNNormalFace::SetNormalID(int corner, int normal)
{
    normalIds_[Checked(corner, normalIds_.size(), "normal face corner outside its degree")] = normal;
}

void MNNormalFace::SpecifyNormalID(int corner, int normal)
{
    const std::size_t i = Checked(corner, normalIds_.size(), "normal face corner outside its degree");
    normalIds_[i] = normal;
    specified_[i] = true;
}

bool MNNormalFace::GetSpecified(int corner) const
{
    return specified_[Checked(corner, specified_.size(), "normal face corner outside its degree")];
}

void MNNormalSpec::SetNumNormals(int count)
{
    normals_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    // Sized along with the pool, because one normal id indexes both.
    explicit_.SetSize(count, true);
}

void MNNormalSpec::SetNumFaces(int count)
{
    faces_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
}

// The reference holds only until SetNumNormals resizes the pool, which may move the normals.
Point3& MNNormalSpec::Normal(int normal)
{
    return normals_[Checked(normal, normals_.size(), "normal outside the pool")];
}

const Point3& MNNormalSpec::Normal(int normal) const
{
    return normals_[Checked(normal, normals_.size(), "normal outside the pool")];
}

MNNormalFace& MNNormalSpec::Face(int face)
{
    return faces_[Checked(face, faces_.size(), "normal face outside the faces")];
}

const MNNormalFace& MNNormalSpec::Face(int face) const
{
    return faces_[Checked(face, faces_.size(), "normal face outside the faces")];
}

void MNNormalSpec::SetAllExplicit(bool value)
{
    if (value)
        explicit_.SetAll();
    else
        explicit_.ClearAll();
}
