#pragma once
// Stands in for the host's three-component float point and vector, with the vector operations plug-ins
// use: arithmetic, dot product (%), cross product (^), lengths and normalising.

#include <cmath>

class Point3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Point3() = default;
    constexpr Point3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    // From three consecutive floats.
    constexpr explicit Point3(const float* values) : x(values[0]), y(values[1]), z(values[2]) {}

    static const Point3 Origin;
    static const Point3 XAxis;
    static const Point3 YAxis;
    static const Point3 ZAxis;

    // Index 0, 1, 2 for x, y, z; the caller keeps the index in range.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Point3 operator-() const { return {-x, -y, -z}; }
    constexpr Point3 operator+(const Point3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    constexpr Point3 operator-(const Point3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr Point3 operator*(float f) const { return {x * f, y * f, z * f}; }
    constexpr Point3 operator/(float f) const { return {x / f, y / f, z / f}; }
    constexpr Point3& operator+=(const Point3& p) { return *this = *this + p; }
    constexpr Point3& operator-=(const Point3& p) { return *this = *this - p; }
    constexpr Point3& operator*=(float f) { return *this = *this * f; }
    constexpr Point3& operator/=(float f) { return *this = *this / f; }
    constexpr bool operator==(const Point3& p) const = default;

    // Dot product.
    constexpr float operator%(const Point3& p) const { return x * p.x + y * p.y + z * p.z; }
    // Cross product.
    constexpr Point3 operator^(const Point3& p) const
    {
        return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x};
    }

    float Length() const { return std::sqrt(LengthSquared()); }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    // The unit vector of the same direction; a zero vector stays zero.
    Point3 Normalize() const;
    // Whether every component is within epsilon of p's.
    bool Equals(const Point3& p, float epsilon = 1e-6f) const;
};

constexpr Point3 operator*(float f, const Point3& p)
{
    return p * f;
}

inline float Length(const Point3& p)
{
    return p.Length();
}
constexpr float LengthSquared(const Point3& p)
{
    return p.LengthSquared();
}
constexpr float DotProd(const Point3& a, const Point3& b)
{
    return a % b;
}
constexpr Point3 CrossProd(const Point3& a, const Point3& b)
{
    return a ^ b;
}
// The unit vector of p's direction; a zero vector stays zero.
inline Point3 Normalize(const Point3& p)
{
    return p.Normalize();
}
inline Point3 FNormalize(const Point3& p)
{
    return p.Normalize();
}
