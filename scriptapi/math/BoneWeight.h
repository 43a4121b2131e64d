#pragma once
// QuarnEngine.BoneWeight: four float weights, then four 32-bit bone indices
// (32 bytes), with one getter and one setter per field.
#include "scriptapi/math/Vector4.h"

namespace QuarnEngine
{
struct BoneWeight
{
    float m_Weight0;
    float m_Weight1;
    float m_Weight2;
    float m_Weight3;
    int32_t m_BoneIndex0;
    int32_t m_BoneIndex1;
    int32_t m_BoneIndex2;
    int32_t m_BoneIndex3;

    float get_weight0() const { return m_Weight0; }
    void set_weight0(float value) { m_Weight0 = value; }
    float get_weight1() const { return m_Weight1; }
    void set_weight1(float value) { m_Weight1 = value; }
    float get_weight2() const { return m_Weight2; }
    void set_weight2(float value) { m_Weight2 = value; }
    float get_weight3() const { return m_Weight3; }
    void set_weight3(float value) { m_Weight3 = value; }
    int32_t get_boneIndex0() const { return m_BoneIndex0; }
    void set_boneIndex0(int32_t value) { m_BoneIndex0 = value; }
    int32_t get_boneIndex1() const { return m_BoneIndex1; }
    void set_boneIndex1(int32_t value) { m_BoneIndex1 = value; }
    int32_t get_boneIndex2() const { return m_BoneIndex2; }
    void set_boneIndex2(int32_t value) { m_BoneIndex2 = value; }
    int32_t get_boneIndex3() const { return m_BoneIndex3; }
    void set_boneIndex3(int32_t value) { m_BoneIndex3 = value; }

    // The indices as they are and the weights' bit patterns, shifted and
    // combined (right shifts arithmetic).
    int32_t GetHashCode() const
    {
        return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
               (FloatHash(m_Weight0) << 5) ^ (FloatHash(m_Weight1) << 4) ^ (FloatHash(m_Weight2) >> 4) ^
               (FloatHash(m_Weight3) >> 3);
    }
    // False unless other is a boxed BoneWeight; then as ==.
    bool Equals(mrt::Object* other) const;

    // Indices equal pairwise, and the weights equal as a Vector4 by its ==.
    static bool op_Equality(BoneWeight a, BoneWeight b)
    {
        return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 &&
               a.m_BoneIndex2 == b.m_BoneIndex2 && a.m_BoneIndex3 == b.m_BoneIndex3 &&
               Vector4::op_Equality(Vector4(a.m_Weight0, a.m_Weight1, a.m_Weight2, a.m_Weight3),
                                    Vector4(b.m_Weight0, b.m_Weight1, b.m_Weight2, b.m_Weight3));
    }
    static bool op_Inequality(BoneWeight a, BoneWeight b) { return !op_Equality(a, b); }
};

static_assert(sizeof(BoneWeight) == 32);

inline bool operator==(BoneWeight a, BoneWeight b) { return BoneWeight::op_Equality(a, b); }
inline bool operator!=(BoneWeight a, BoneWeight b) { return BoneWeight::op_Inequality(a, b); }
} // namespace QuarnEngine
