#pragma once
#include "animation/IAnimationBinding.h"

// The animation binding of the "m_Enabled" property of script components:
// a curve value other than about 0 enables the component.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetObjectValue(const BoundCurve&, int) const override {}
    int GetObjectValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const override;
    int GetValueTypeID() const override;
};
