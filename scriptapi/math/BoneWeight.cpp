#include "scriptapi/math/BoneWeight.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
bool BoneWeight::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<BoneWeight>()) == nullptr)
        return false;
    return op_Equality(*this, *static_cast<const BoneWeight*>(mrt::Unbox(other)));
}

MRT_VALUETYPE(BoneWeight, kQuarnEngineImage, "QuarnEngine", "BoneWeight")
{
    c.Field("m_Weight0", &BoneWeight::m_Weight0, mrt::kFieldPrivate);
    c.Field("m_Weight1", &BoneWeight::m_Weight1, mrt::kFieldPrivate);
    c.Field("m_Weight2", &BoneWeight::m_Weight2, mrt::kFieldPrivate);
    c.Field("m_Weight3", &BoneWeight::m_Weight3, mrt::kFieldPrivate);
    c.Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, mrt::kFieldPrivate);
    c.Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, mrt::kFieldPrivate);
    c.Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, mrt::kFieldPrivate);
    c.Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, mrt::kFieldPrivate);
    c.Method<&BoneWeight::get_weight0>("get_weight0", kManagedSpecial);
    c.Method<&BoneWeight::set_weight0>("set_weight0", kManagedSpecial);
    c.Method<&BoneWeight::get_weight1>("get_weight1", kManagedSpecial);
    c.Method<&BoneWeight::set_weight1>("set_weight1", kManagedSpecial);
    c.Method<&BoneWeight::get_weight2>("get_weight2", kManagedSpecial);
    c.Method<&BoneWeight::set_weight2>("set_weight2", kManagedSpecial);
    c.Method<&BoneWeight::get_weight3>("get_weight3", kManagedSpecial);
    c.Method<&BoneWeight::set_weight3>("set_weight3", kManagedSpecial);
    c.Method<&BoneWeight::get_boneIndex0>("get_boneIndex0", kManagedSpecial);
    c.Method<&BoneWeight::set_boneIndex0>("set_boneIndex0", kManagedSpecial);
    c.Method<&BoneWeight::get_boneIndex1>("get_boneIndex1", kManagedSpecial);
    c.Method<&BoneWeight::set_boneIndex1>("set_boneIndex1", kManagedSpecial);
    c.Method<&BoneWeight::get_boneIndex2>("get_boneIndex2", kManagedSpecial);
    c.Method<&BoneWeight::set_boneIndex2>("set_boneIndex2", kManagedSpecial);
    c.Method<&BoneWeight::get_boneIndex3>("get_boneIndex3", kManagedSpecial);
    c.Method<&BoneWeight::set_boneIndex3>("set_boneIndex3", kManagedSpecial);
    c.Method<&BoneWeight::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&BoneWeight::Equals>("Equals", kManagedOverride);
    c.Method<&BoneWeight::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<&BoneWeight::op_Inequality>("op_Inequality", kManagedSpecial);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkBoneWeightClass() {}
} // namespace QuarnEngine
