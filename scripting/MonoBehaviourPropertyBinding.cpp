/*
 * Lets an animation curve read and switch the enabled flag of a script component. GenerateBinding
 * turns the property path into a name hash, Bind accepts only that hash, and the float accessors
 * then work on the bound object. They cast it to MonoBehaviour without a check, so the record must
 * point to one.
 */
#include "scripting/MonoBehaviourPropertyBinding.h"
#include "animation/AnimationClip.h"
#include "core/utility/Hashing.h"
#include "scene/MessageIdentifier.h"
#include "scripting/MonoBehaviour.h"
#include <cstring>

namespace
{
uint32_t EnabledAttribute()
{
    static const char kName[] = "m_Enabled";
    return CRCDone(CRCFeed(CRCBegin(), kName, std::strlen(kName)));
}
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return static_cast<MonoBehaviour*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

// The limits themselves disable: 0.5 and -1 enable the component, while 0, 0.0005 and exactly
// 0.001f disable it.
void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    // A value that is not a number fails both tests and disables.
    const bool enabled = value > 0.001f || value < -0.001f;
    static_cast<MonoBehaviour*>(bound.targetObject)->SetEnabled(enabled);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const std::string& path, bool isPPtrCurve, GenericBinding& outBinding) const
{
    if (path != "m_Enabled" || isPPtrCurve)
        return false;
    outBinding.attribute = EnabledAttribute();
    return true;
}

int MonoBehaviourPropertyBinding::Bind(Object*, const GenericBinding& binding, BoundCurve& record) const
{
    if (binding.attribute != EnabledAttribute())
        return -1;
    record.attribute = binding.attribute;
    return kMessageDataBool;
}
