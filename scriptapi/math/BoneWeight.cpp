#include "scriptapi/math/BoneWeight.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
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
    c.Method<&BoneWeight::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<&BoneWeight::op_Inequality>("op_Inequality", kManagedSpecial);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkBoneWeightClass() {}
} // namespace QuarnEngine
