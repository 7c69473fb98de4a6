#pragma once
// The four-float vector of the ray-tracing layer: x, y, z and a fourth float that carries no meaning
// (0 in vertex buffers). 16-byte aligned, the layout Embree reads from vertex buffers and writes for
// points. Arithmetic works on all four lanes; dot and cross products read x, y and z only.

#include <cmath>

namespace Talvor
{

struct alignas(16) Float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

static_assert(sizeof(Float4) == 16);

inline Float4 operator+(const Float4& a, const Float4& b) noexcept
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

inline Float4 operator-(const Float4& a, const Float4& b) noexcept
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

inline Float4 operator*(const Float4& a, float s) noexcept
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}

inline Float4 operator*(float s, const Float4& a) noexcept
{
    return a * s;
}

inline float Dot3(const Float4& a, const Float4& b) noexcept
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Cross product of the xyz parts; the fourth float of the result is 0.
inline Float4 Cross3(const Float4& a, const Float4& b) noexcept
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

inline float LengthSquared3(const Float4& a) noexcept
{
    return Dot3(a, a);
}

inline float Length3(const Float4& a) noexcept
{
    return std::sqrt(Dot3(a, a));
}

// Column-major 4×4 float matrix (four 16-byte columns); a point (x, y, z) maps to x·c0 + y·c1 + z·c2 + c3.
// The layout of Embree's RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR.
struct alignas(16) Float4x4
{
    Float4 columns[4];

    static Float4x4 Identity() noexcept
    {
        return {
            {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    }
    const float* data() const noexcept { return &columns[0].x; }
};

static_assert(sizeof(Float4x4) == 64);

// x·c0 + y·c1 + z·c2 + c3 of sixteen column-major floats; the fourth float of the result is 0.
inline Float4 TransformPoint(const float* m, float x, float y, float z) noexcept
{
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14], 0.0f};
}

inline Float4 TransformPoint(const float* m, const Float4& p) noexcept
{
    return TransformPoint(m, p.x, p.y, p.z);
}

inline Float4 TransformPoint(const Float4x4& m, const Float4& p) noexcept
{
    return TransformPoint(m.data(), p.x, p.y, p.z);
}

} // namespace Talvor
