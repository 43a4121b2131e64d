/*
 * Provides quaternion arithmetic as inline free functions over a plain struct of four floats, plus
 * a template method that hands the same floats to a serializer. The arithmetic operators return
 * new values and leave their operands alone. Normalize divides by Magnitude, which is the root of
 * a quaternion's Dot with itself, so all three share one notion of length.
 */
#pragma once
#include <cmath>

// Rotation quaternion (x, y, z, w): vector part first, scalar part last.
// Identity is (0, 0, 0, 1). No operation normalises its input unless it says so.
struct Quaternionf
{
    float x, y, z, w;

    static const char* GetTypeString() { return "Quaternionf"; }
    // Serialized as the floats "x", "y", "z", "w".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // Index 0 to 3 means x, y, z, w by declaration order, with no range check; MatrixToQuaternion
    // relies on that order.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

// Exact comparison: q and -q describe the same rotation yet compare unequal.
inline bool operator==(const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(const Quaternionf& a, const Quaternionf& b) { return !(a == b); }
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator-(const Quaternionf& a) { return Quaternionf(-a.x, -a.y, -a.z, -a.w); }
inline Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& a) { return a * s; }
inline Quaternionf operator/(const Quaternionf& a, float s) { return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s); }

// Hamilton product: (a * b) applies b first, then a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    // Operand order matters: (1, 0, 0, 0) * (0, 1, 0, 0) gives (0, 0, 1, 0), and swapping them
    // gives (0, 0, -1, 0).
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
// q must not be zero: 0 / 0 would make the components NaN.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// Equals the inverse rotation only when q has unit length.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
