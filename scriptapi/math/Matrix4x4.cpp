/*
 * Implements the matrix type partly in place and partly by calling the engine. Element access,
 * comparison, products and text are computed here on the sixteen floats, while inversion,
 * transposition, the identity test and the TRS and projection builders go through internal-call
 * slots. The local code reaches the floats as one flat column-major array, so it depends on the
 * member order declared in the header. The closing block describes fields and methods to the
 * managed runtime.
 */
#include "scriptapi/math/Matrix4x4.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/math/MathBindings.h"
#include <cstring>

namespace QuarnEngine
{
namespace
{
// Views the members as an array in memory order, starting at m00. This holds only while the
// sixteen floats stay consecutive and column by column; reordering them would change every index
// computed below.
const float* Elements(const Matrix4x4& m) { return &m.m00; }
float* Elements(Matrix4x4& m) { return &m.m00; }

// Marked noreturn because it throws, so the element access after a failed check is not reached.
[[noreturn]] void RaiseBadIndex()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "IndexOutOfRangeException", "Invalid matrix index.");
}
} // namespace

// A raw copy without transposing, which works because both types have the same size and the same
// element order.
Matrix4x4f ToEngine(const Matrix4x4& m)
{
    Matrix4x4f out;
    std::memcpy(out.m_Data, Elements(m), sizeof(out.m_Data));
    return out;
}

Matrix4x4 FromEngine(const Matrix4x4f& m)
{
    Matrix4x4 out;
    std::memcpy(Elements(out), m.m_Data, sizeof(m.m_Data));
    return out;
}

// Every element read by row and column, GetRow and GetColumn ends in this check. (1, 3) arrives as
// 1 + 3 * 4 = 13, which is m13; GetColumn(4) starts at 16 and raises.
float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        RaiseBadIndex();
    return Elements(*this)[index];
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        RaiseBadIndex();
    Elements(*this)[index] = value;
}

// Mixes the hashes of the four columns. Each column is shifted differently, so matrices holding
// the same columns in another order usually get different hashes.
int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
           (GetColumn(3).GetHashCode() >> 1);
}

// The type check must come before Unbox, because the result is read as a Matrix4x4. Columns are
// compared with Vector4::EqualsValue, whereas op_Equality below uses Vector4::op_Equality, so a
// change to one comparison does not reach the other.
bool Matrix4x4::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<Matrix4x4>()) == nullptr)
        return false;
    const Matrix4x4& o = *static_cast<const Matrix4x4*>(mrt::Unbox(other));
    for (int32_t i = 0; i < 4; ++i)
        if (!GetColumn(i).EqualsValue(o.GetColumn(i)))
            return false;
    return true;
}

bool Matrix4x4::op_Equality(Matrix4x4 a, Matrix4x4 b)
{
    for (int32_t i = 0; i < 4; ++i)
        if (!Vector4::op_Equality(a.GetColumn(i), b.GetColumn(i)))
            return false;
    return true;
}

// Full projective transform: the bottom row gives a divisor that is applied to x, y and z. With an
// identity matrix changed to m32 = 1 and m33 = 0, the point (2, 4, 2) has divisor 2 and becomes
// (1, 2, 1). With a bottom row of 0, 0, 0, 1 the divisor is 1 and the result equals that of
// MultiplyPoint3x4.
Vector3 Matrix4x4::MultiplyPoint(Vector3 v) const
{
    // Stored as a reciprocal so that one division serves three components. A zero sum makes it
    // infinite, and the result then holds infinities or NaN.
    const float w = 1.0f / (m30 * v.x + m31 * v.y + m32 * v.z + m33);
    return Vector3((m00 * v.x + m01 * v.y + m02 * v.z + m03) * w, (m10 * v.x + m11 * v.y + m12 * v.z + m13) * w,
                   (m20 * v.x + m21 * v.y + m22 * v.z + m23) * w);
}

Matrix4x4 Matrix4x4::Scale(Vector3 v)
{
    // The braces zero all elements, so only the diagonal needs setting.
    Matrix4x4 m{};
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    // Keeps the divisor in MultiplyPoint at 1; left at zero, it would make the reciprocal
    // infinite.
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::get_identity()
{
    Matrix4x4 m{};
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
}

// Row r of a times column c of b, so the product applies b first and then a. For two translations
// with m03 of 5 and 2, element 12 is 1 * 2 + 0 + 0 + 5 * 1 = 7.
Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 a, Matrix4x4 b)
{
    Matrix4x4 out;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
        {
            const float* ea = Elements(a);
            const float* eb = Elements(b);
            // In the flat array a step of 4 moves along a row of a, and a step of 1 moves down a
            // column of b.
            Elements(out)[r + c * 4] = ea[r] * eb[c * 4] + ea[r + 4] * eb[c * 4 + 1] + ea[r + 8] * eb[c * 4 + 2] +
                                       ea[r + 12] * eb[c * 4 + 3];
        }
    return out;
}

// Transforms all four components and does not divide by w, unlike MultiplyPoint; a caller that
// projects has to divide afterwards.
Vector4 Matrix4x4::op_Multiply(Matrix4x4 a, Vector4 v)
{
    const float* e = Elements(a);
    float r[4];
    for (int32_t i = 0; i < 4; ++i)
        r[i] = e[i] * v.x + e[i + 4] * v.y + e[i + 8] * v.z + e[i + 12] * v.w;
    return Vector4(r[0], r[1], r[2], r[3]);
}

// Pattern of all the engine calls below: a function-local static slot, built once from the managed
// name, supplies the pointer, which is cast to the native's signature. The compiler cannot check
// that cast, so parameter and return types must be changed together with the native.
Matrix4x4 Matrix4x4::INTERNAL_CALL_Inverse(Matrix4x4& m)
{
    static InternalCallSlot slot(kIcallMatrix4x4Inverse);
    return InternalCallFunction<Matrix4x4 (*)(Matrix4x4&)>(slot)(m);
}

Matrix4x4 Matrix4x4::INTERNAL_CALL_Transpose(Matrix4x4& m)
{
    static InternalCallSlot slot(kIcallMatrix4x4Transpose);
    return InternalCallFunction<Matrix4x4 (*)(Matrix4x4&)>(slot)(m);
}

bool Matrix4x4::INTERNAL_CALL_Invert(Matrix4x4& inMatrix, Matrix4x4& dest)
{
    static InternalCallSlot slot(kIcallMatrix4x4Invert);
    // The native result is taken as a 32-bit integer and reduced to bool here, so any nonzero
    // value counts as success.
    return InternalCallFunction<int32_t (*)(Matrix4x4&, Matrix4x4&)>(slot)(inMatrix, dest) != 0;
}

// An instance extern: the matrix goes over as a pointer to itself, and the method is not const
// because that pointer is mutable.
bool Matrix4x4::get_isIdentity()
{
    static InternalCallSlot slot(kIcallMatrix4x4IsIdentity);
    return InternalCallFunction<int32_t (*)(Matrix4x4*)>(slot)(this) != 0;
}

// Takes references, as its managed name shows; TRS in the header supplies them from its own
// by-value parameters.
Matrix4x4 Matrix4x4::INTERNAL_CALL_TRS(Vector3& pos, Quaternion& q, Vector3& s)
{
    static InternalCallSlot slot(kIcallMatrix4x4TRS);
    return InternalCallFunction<Matrix4x4 (*)(Vector3&, Quaternion&, Vector3&)>(slot)(pos, q, s);
}

// All arguments are plain floats, so this is the extern itself, with no separate INTERNAL_CALL
// wrapper. Perspective is built the same way.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    static InternalCallSlot slot(kIcallMatrix4x4Ortho);
    return InternalCallFunction<Matrix4x4 (*)(float, float, float, float, float, float)>(slot)(left, right, bottom, top,
                                                                                              zNear, zFar);
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    static InternalCallSlot slot(kIcallMatrix4x4Perspective);
    return InternalCallFunction<Matrix4x4 (*)(float, float, float, float)>(slot)(fov, aspect, zNear, zFar);
}

// Row by row, tab-separated, one line per row.
mrt::String* Matrix4x4::ToString() const
{
    // Arguments are passed row by row although memory runs by column, so the text reads like a
    // written matrix. Each value gets five decimals: the first line for identity starts with
    // 1.00000.
    return FormatValues("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                        "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                        m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}

mrt::String* Matrix4x4::ToString(mrt::String* format) const
{
    // The caller's format is used up here, one number at a time; the template below therefore has
    // bare placeholders that only set the finished texts into rows.
    auto t = [format](float v) { return FloatText(v, format); };
    return FormatValues("{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n",
                        t(m00), t(m01), t(m02), t(m03), t(m10), t(m11), t(m12), t(m13), t(m20), t(m21), t(m22),
                        t(m23), t(m30), t(m31), t(m32), t(m33));
}

MRT_VALUETYPE(Matrix4x4, kQuarnEngineImage, "QuarnEngine", "Matrix4x4")
{
    // Names and member pointers are parallel arrays paired by index, both in memory order: index 4
    // is m01 in each. Changing one without the other would bind a managed field to the wrong
    // float.
    static const char* const kNames[16] = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                           "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    float Matrix4x4::* const kMembers[16] = {&Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
                                             &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
                                             &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
                                             &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};
    for (int i = 0; i < 16; ++i)
        c.Field(kNames[i], kMembers[i]);
    // get_Item and set_Item each exist with one index and with row and column; the casts choose
    // the overload being registered.
    c.Method<static_cast<float (Matrix4x4::*)(int32_t, int32_t) const>(&Matrix4x4::get_Item)>("get_Item", kManagedSpecial);
    c.Method<static_cast<void (Matrix4x4::*)(int32_t, int32_t, float)>(&Matrix4x4::set_Item)>("set_Item", kManagedSpecial);
    c.Method<static_cast<float (Matrix4x4::*)(int32_t) const>(&Matrix4x4::get_Item)>("get_Item", kManagedSpecial);
    c.Method<static_cast<void (Matrix4x4::*)(int32_t, float)>(&Matrix4x4::set_Item)>("set_Item", kManagedSpecial);
    c.Method<&Matrix4x4::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Matrix4x4::Equals>("Equals", kManagedOverride);
    c.Method<&Matrix4x4::Inverse>("Inverse");
    c.Method<&Matrix4x4::get_inverse>("get_inverse", kManagedSpecial);
    c.Method<&Matrix4x4::Transpose>("Transpose");
    c.Method<&Matrix4x4::get_transpose>("get_transpose", kManagedSpecial);
    c.Method<&Matrix4x4::Invert>("Invert");
    c.Method<&Matrix4x4::get_isIdentity>("get_isIdentity", kManagedSpecial);
    c.Method<&Matrix4x4::GetColumn>("GetColumn");
    c.Method<&Matrix4x4::GetRow>("GetRow");
    c.Method<&Matrix4x4::SetColumn>("SetColumn");
    c.Method<&Matrix4x4::SetRow>("SetRow");
    c.Method<&Matrix4x4::MultiplyPoint>("MultiplyPoint");
    c.Method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4");
    c.Method<&Matrix4x4::MultiplyVector>("MultiplyVector");
    c.Method<&Matrix4x4::Scale>("Scale");
    c.Method<&Matrix4x4::get_zero>("get_zero", kManagedSpecial);
    c.Method<&Matrix4x4::get_identity>("get_identity", kManagedSpecial);
    c.Method<&Matrix4x4::SetTRS>("SetTRS");
    c.Method<&Matrix4x4::TRS>("TRS");
    c.Method<&Matrix4x4::Ortho>("Ortho");
    c.Method<&Matrix4x4::Perspective>("Perspective");
    c.Method<static_cast<Matrix4x4 (*)(Matrix4x4, Matrix4x4)>(&Matrix4x4::op_Multiply)>("op_Multiply", kManagedSpecial);
    c.Method<static_cast<Vector4 (*)(Matrix4x4, Vector4)>(&Matrix4x4::op_Multiply)>("op_Multiply", kManagedSpecial);
    c.Method<&Matrix4x4::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<&Matrix4x4::op_Inequality>("op_Inequality", kManagedSpecial);
    // The by-reference externs are registered as private, so managed code is meant to use the
    // by-value methods above.
    c.Method<&Matrix4x4::INTERNAL_CALL_Inverse>("INTERNAL_CALL_Inverse", kManagedPrivate);
    c.Method<&Matrix4x4::INTERNAL_CALL_Transpose>("INTERNAL_CALL_Transpose", kManagedPrivate);
    c.Method<&Matrix4x4::INTERNAL_CALL_Invert>("INTERNAL_CALL_Invert", kManagedPrivate);
    c.Method<&Matrix4x4::INTERNAL_CALL_TRS>("INTERNAL_CALL_TRS", kManagedPrivate);
    c.Method<static_cast<mrt::String* (Matrix4x4::*)() const>(&Matrix4x4::ToString)>("ToString", kManagedOverride);
    c.Method<static_cast<mrt::String* (Matrix4x4::*)(mrt::String*) const>(&Matrix4x4::ToString)>("ToString", kManagedPublicMethod);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkMatrix4x4Class() {}
} // namespace QuarnEngine
