#include "scripting/MonoBehaviourPropertyBinding.h"
#include "scene/MessageIdentifier.h"
#include "scripting/MonoBehaviour.h"

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    return static_cast<MonoBehaviour*>(bind.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    // A value that is not a number fails both tests and disables.
    const bool enabled = value > 0.001f || value < -0.001f;
    static_cast<MonoBehaviour*>(bind.targetObject)->SetEnabled(enabled);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const
{
    return attribute == "m_Enabled" && !isObjectReferenceCurve;
}

int MonoBehaviourPropertyBinding::GetValueTypeID() const
{
    return kMessageDataBool;
}
