/*
 * Holds the parts of the box code that are compiled once: the reports for failed checks, the ray
 * test and the explicit instantiations for one to three dimensions of int, float and double. A
 * report function looks up the full name of the failing member for its own instantiation and hands
 * it to the assertion handler with the condition's text. The ray test gets its entry and exit
 * parameters from Detail::SlabInterval and decides from these two alone.
 */
#include "Geometry/Native/Box.h"

#include "NativeTools/AssertionHandler.h"

#include <string>

namespace Talvor::Geometry
{

namespace
{

// Types other than int and float come out as "double", which is right for the instantiations
// below; a further type needs its own branch.
template <typename T>
constexpr const char* TypeName()
{
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "double";
}

// "Talvor::Geometry::Box<N,T>::<member>", kept for the life of the process as the reports keep the pointer.
template <int N, typename T>
const char* BoxFunctionName(const char* member)
{
    static const std::string dim =
        std::string("Talvor::Geometry::Box<") + std::to_string(N) + "," + TypeName<T>() + ">::dim";
    static const std::string intersects =
        std::string("Talvor::Geometry::Box<") + std::to_string(N) + "," + TypeName<T>() + ">::intersects";
    static const std::string setDim =
        std::string("Talvor::Geometry::Box<") + std::to_string(N) + "," + TypeName<T>() + ">::SetDim";
    // A string_view compares characters, where == on the bare pointers would compare addresses.
    // Names other than the first two fall through to SetDim.
    const std::string_view m(member);
    return m == "dim" ? dim.c_str() : m == "intersects" ? intersects.c_str() : setDim.c_str();
}

} // namespace

namespace Detail
{

template <int N, typename T>
void ReportBoxDimCheck()
{
    ReportAssertionFailure(GetAssertionHandler(), Log::SourceLocation(__FILE__, BoxFunctionName<N, T>("dim"), __LINE__),
                           "coord < N", "");
}

template <int N, typename T>
void ReportBoxIntersectsCheck()
{
    ReportAssertionFailure(GetAssertionHandler(),
                           Log::SourceLocation(__FILE__, BoxFunctionName<N, T>("intersects"), __LINE__), "f0 <= f1",
                           "");
}

template <int N, typename T>
void ReportBoxSetDimCheck()
{
    ReportAssertionFailure(GetAssertionHandler(),
                           Log::SourceLocation(__FILE__, BoxFunctionName<N, T>("SetDim"), __LINE__), "axis < N", "");
}

} // namespace Detail

bool IntersectRayWithBox(const Box<3, float>& box, const Ray<3, float>& ray, float* t)
{
    float tmin = 0.0f;
    float tmax = 0.0f;
    Detail::SlabInterval(box, ray, tmin, tmax);
    // A negative exit means the box lies behind the ray's start; an entry beyond the exit means
    // the ray misses the box. Even then t receives the exit value, so callers must check the
    // return value first.
    if (tmax < 0.0f || tmin > tmax)
    {
        if (t != nullptr)
            *t = tmax;
        return false;
    }
    // Entry 3 and exit 5 give 3. From inside the box, entry -1 and exit 2 give 2, the point where
    // the ray leaves.
    if (t != nullptr)
        *t = tmin >= 0.0f ? tmin : tmax;
    return true;
}

#define TALVOR_INSTANTIATE_BOX(N, T)                                                                                   \
    template class Box<N, T>;                                                                                          \
    template void Detail::ReportBoxDimCheck<N, T>();                                                                   \
    template void Detail::ReportBoxIntersectsCheck<N, T>();                                                            \
    template void Detail::ReportBoxSetDimCheck<N, T>();

// The report templates are defined in this file, so a new dimension or type has to be added to
// this list to link.
TALVOR_INSTANTIATE_BOX(1, int)
TALVOR_INSTANTIATE_BOX(2, int)
TALVOR_INSTANTIATE_BOX(3, int)
TALVOR_INSTANTIATE_BOX(1, float)
TALVOR_INSTANTIATE_BOX(2, float)
TALVOR_INSTANTIATE_BOX(3, float)
TALVOR_INSTANTIATE_BOX(1, double)
TALVOR_INSTANTIATE_BOX(2, double)
TALVOR_INSTANTIATE_BOX(3, double)

#undef TALVOR_INSTANTIATE_BOX

template Box<3, float> TransformBox(const Matrix<3, 4, float>&, const Box<3, float>&);
template Box<3, double> TransformBox(const Matrix<3, 4, double>&, const Box<3, double>&);

} // namespace Talvor::Geometry
