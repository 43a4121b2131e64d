#pragma once
#include "animation/IAnimationBinding.h"

// The animation binding of the "m_Enabled" property of script components:
// a curve value other than about 0 enables the component.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    // "m_Enabled" on a float curve, as the CRC-32 of the name.
    bool GenerateBinding(const std::string& path, bool isPPtrCurve, GenericBinding& outBinding) const override;
    // The boolean value code for the attribute of "m_Enabled"; -1 for any
    // other attribute, so other script curves are not taken for it.
    int Bind(Object* target, const GenericBinding& binding, BoundCurve& record) const override;
};
