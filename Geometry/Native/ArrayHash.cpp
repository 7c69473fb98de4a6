/*
 * Turns arrays of points into 64-bit content hashes, in one pass or chunk by chunk on worker
 * threads. The public overloads pick the scalar type and the stride and pass raw bytes to one of
 * two templates. The parallel template runs the serial one on each chunk, stores the results in
 * separate slots and folds them in chunk order once all tasks have ended, so the value does not
 * depend on thread count or timing. The points must not change during a call.
 */
#include "Geometry/Native/ArrayHash.h"

#include "Geometry/Native/ScalarHash.h"
#include "NativeTools/ThreadHandOver.h"

#include <tbb/task_group.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace Talvor
{

namespace
{

// A component's hash is the FNV-1a hash of its bytes, hashed once more as an 8-byte value.
template <typename Scalar>
std::uint64_t HashComponent(Scalar value) noexcept
{
    return Geometry::HashScalar(Geometry::HashScalar(value));
}

// Stored is the component type in memory, Scalar the type whose bytes are hashed.
template <typename Scalar, typename Stored = Scalar>
std::uint64_t HashPoints(const unsigned char* data, int count, std::ptrdiff_t stride) noexcept
{
    // Returned as it is when the loop doesn't run, so an empty array hashes to 0.
    std::uint64_t seed = 0;
    for (int i = 0; i < count; ++i, data += stride)
    {
        Stored xyz[3];
        // Copying the bytes puts no alignment demand on strided data, and takes three components
        // whatever else the element holds.
        std::memcpy(xyz, data, sizeof(xyz));
        for (const Stored component : xyz)
            Geometry::HashFold(seed, HashComponent(static_cast<Scalar>(component)));
    }
    return seed;
}

template <typename Scalar, typename Stored = Scalar>
std::uint64_t HashPointsParallel(const unsigned char* data, int count, std::ptrdiff_t stride)
{
    // 120000 points give 2 full chunks and a rest of 20000, so 3 tasks; 100000 give exactly 2.
    // With 50000 there is one chunk, yet its hash still goes through the final fold and so differs
    // from the serial value.
    const int fullChunks = count / ArrayHashChunkSize;
    const int rest = count - ArrayHashChunkSize * fullChunks;
    // Fewer than one chunk, or a negative count (which hashes to 0 like an empty array).
    if (fullChunks <= 0)
        return HashPoints<Scalar, Stored>(data, count, stride);

    const int chunkCount = rest > 0 ? fullChunks + 1 : fullChunks;
    std::vector<std::uint64_t> partials(static_cast<std::size_t>(chunkCount), 0);
    const HandOverJoin join;
    tbb::task_group group;
    for (int k = 0; k < chunkCount; ++k)
    {
        const int size = (k == chunkCount - 1 && rest > 0) ? rest : ArrayHashChunkSize;
        // Widened before multiplying: chunk 3000 at a stride of 16 starts at byte 2400000000,
        // which an int can't hold.
        const unsigned char* start = data + static_cast<std::ptrdiff_t>(k) * ArrayHashChunkSize * stride;
        // The vector has its final size already, so slot pointers stay valid while tasks write.
        std::uint64_t* slot = &partials[static_cast<std::size_t>(k)];
        group.run(HandOverTask([=] { *slot = HashPoints<Scalar, Stored>(start, size, stride); }, join));
    }
    // The partial hashes may be read only after this wait.
    group.wait();
    join.Joined();

    std::uint64_t result = 0;
    // The fold depends on order, so it follows the chunks and not the order in which tasks finish.
    for (const std::uint64_t partial : partials)
        Geometry::HashFold(result, Geometry::HashScalar(partial));
    return result;
}

const unsigned char* Bytes(const void* data) noexcept
{
    return static_cast<const unsigned char*>(data);
}

} // namespace

std::uint64_t HashArray(const Float4* data, int count)
{
    return HashPoints<float>(Bytes(data), count, sizeof(Float4));
}

std::uint64_t HashArray(const Geometry::Matrix<3, 1, float>* data, int count)
{
    return HashPoints<float>(Bytes(data), count, sizeof(*data));
}

std::uint64_t HashArray(const Geometry::Matrix<3, 1, double>* data, int count)
{
    return HashPoints<double>(Bytes(data), count, sizeof(*data));
}

std::uint64_t HashArray(const float* data, int count, int stride)
{
    // The stride is in bytes, not in floats; packed points would pass 12.
    return HashPoints<float>(Bytes(data), count, stride);
}

std::uint64_t HashArray(const double* data, int count, int stride)
{
    return HashPoints<double>(Bytes(data), count, stride);
}

std::uint64_t HashArrayParallel(const Float4* data, int count)
{
    return HashPointsParallel<float>(Bytes(data), count, sizeof(Float4));
}

std::uint64_t HashArrayParallel(const Geometry::Matrix<3, 1, float>* data, int count)
{
    return HashPointsParallel<float>(Bytes(data), count, sizeof(*data));
}

std::uint64_t HashArrayParallel(const Geometry::Matrix<3, 1, double>* data, int count)
{
    return HashPointsParallel<double>(Bytes(data), count, sizeof(*data));
}

std::uint64_t HashArrayParallel(const float* data, int count, int stride)
{
    return HashPointsParallel<float>(Bytes(data), count, stride);
}

std::uint64_t HashArrayParallel(const double* data, int count, int stride)
{
    return HashPointsParallel<double>(Bytes(data), count, stride);
}

std::uint64_t HashArrayParallelAsFloat(const double* data, int count, int stride)
{
    return HashPointsParallel<float, double>(Bytes(data), count, stride);
}

} // namespace Talvor
