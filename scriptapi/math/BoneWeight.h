#pragma once
// QuarnEngine.BoneWeight: four float weights, then four 32-bit bone indices
// (32 bytes). Its equality operators live here; the rest of its members belong
// with the mesh API.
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
