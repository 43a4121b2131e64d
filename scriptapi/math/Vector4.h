#pragma once
// QuarnEngine.Vector4: four floats (x, y, z, w), 16 bytes.
#include "platform/runtime/Mrt.h"
#include "scriptapi/math/FloatValue.h"

namespace QuarnEngine
{
struct Vector4
{
    float x;
    float y;
    float z;
    float w;

    Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    void Constructor(float inX, float inY, float inZ, float inW) { *this = Vector4(inX, inY, inZ, inW); }

    int32_t GetHashCode() const
    {
        return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    // Component-wise float equality (NaN equals NaN), the comparison of Equals.
    bool EqualsValue(const Vector4& o) const
    {
        return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z) && FloatEquals(w, o.w);
    }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float SqrMagnitude(Vector4 a) { return Dot(a, a); }
    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static bool op_Equality(Vector4 a, Vector4 b) { return SqrMagnitude(op_Subtraction(a, b)) < kValueEqualityTolerance; }
};

static_assert(sizeof(Vector4) == 16 && alignof(Vector4) == 4);

inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4::op_Subtraction(a, b); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::op_Equality(a, b); }
} // namespace QuarnEngine
