#pragma once
#include "animation/IAnimationBinding.h"
#include <cstdint>

// The animation binding of a renderer's material slots: an object-reference
// curve on "m_Materials.Array.data[<slot>]" puts materials into the slot.
// The attribute is the slot index.
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    // Into the slot when the renderer has it; otherwise nothing.
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    // The slot's material reference; 0 for a slot the renderer lacks.
    int GetPPtrValue(const BoundCurve& bound) const override;
    // A reference curve whose path is "m_Materials.Array.data[" then the
    // slot in decimal digits (no sign, at most 2^31 - 1) then "]".
    bool GenerateBinding(const std::string& path, bool isPPtrCurve, GenericBinding& outBinding) const override;
    // The Material class ID for a renderer target; -1 otherwise.
    int Bind(Object* target, const GenericBinding& binding, BoundCurve& record) const override;
};

// The animation binding of material property values: a float curve on
// "material.<name>" (a float property) or "material.<name>.<c>" (one
// component, c one of r g b a for colours, x y z w for vectors) writes the
// value into the renderer's own property block, never into the materials.
//
// Attribute: bits 0-27 the name hash (after Bind: the low 28 bits of the
// property identifier), bits 28-29 the component, bits 30-31 the kind.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    enum Kind
    {
        kVectorComponent = 0,
        kColorComponent = 1,
        kFloatProperty = 2,
    };

    // From the renderer's block when it holds the property, else from the
    // first material slot whose material has it, else 0.
    float GetFloatValue(const BoundCurve& bound) const override;
    // Into the renderer's block (made on first use; a colour component is
    // taken from sRGB to linear in linear colour space). A changed blue
    // component of "_EmissionColor" is passed on to the real-time global
    // illumination for a renderer with a dynamic lightmap index of at most
    // 0xFFFD.
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& path, bool isPPtrCurve, GenericBinding& outBinding) const override;
    // Resolves the name hash to the property identifier (0x0FFFFFFF when no
    // registered name has the hash); the float value code for a renderer
    // target, -1 otherwise.
    int Bind(Object* target, const GenericBinding& binding, BoundCurve& record) const override;

    static uint32_t GetKind(uint32_t attribute) { return attribute >> 30; }
    static uint32_t GetComponent(uint32_t attribute) { return (attribute >> 28) & 0x3u; }
};

// The two renderer bindings, made by the renderer class's initialisation
// when the animation module exists (binding type 21: material slots, 22:
// material values) and freed at its clean-up. Null otherwise.
const IAnimationBinding* GetRendererAnimationBinding(int bindingType);
