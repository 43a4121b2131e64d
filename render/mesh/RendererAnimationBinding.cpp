/*
 * Lets animation curves read and write a renderer's material slots and material property values.
 * For either kind of curve, GenerateBinding packs the text path into a 32-bit attribute, Bind
 * checks the target and stores the attribute in the form the BoundCurve needs, and the getters and
 * setters then work from the BoundCurve without any text. The two binding objects add no data of
 * their own, so one of each serves all renderers. Renderer::RegisterAnimationBindings creates the
 * pair and Renderer::UnregisterAnimationBindings destroys it.
 */
#include "render/mesh/RendererAnimationBinding.h"
#include "animation/AnimationClip.h"
#include "animator/IAnimation.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/IEnlighten.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "scene/MessageIdentifier.h"

namespace
{
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialValuePrefix[] = "material.";
const int kMaterialClassID = 21;
// The low 28 bits of a property attribute. Its inverse covers the component and kind above them,
// which Bind carries over unchanged when it swaps the hash for an identifier.
const uint32_t kNameMask = 0x0FFFFFFFu;

Renderer* AsRenderer(Object* object)
{
    // The null test comes first, so both Bind methods can pass any target and get null for a
    // missing object as well as for one of another type.
    return object != nullptr && object->IsDerivedFromClassID(ClassID::Renderer) ? static_cast<Renderer*>(object) : nullptr;
}

bool StartsWith(const std::string& text, const char* prefix, size_t length)
{
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

// The identifier of "_EmissionColor", registered once.
FastPropertyName EmissionColorName()
{
    static FastPropertyName s_Name;
    // An index of -1 means not yet initialised, so Init is skipped once the static holds an
    // identifier.
    if (s_Name.index == -1)
        s_Name.Init("_EmissionColor");
    return s_Name;
}

// Also the mark that registration has happened: RegisterAnimationBindings does nothing while this
// is set.
RendererAnimationBinding* s_SlotBinding = nullptr;
RendererMaterialAnimationBinding* s_ValueBinding = nullptr;
} // namespace

// ---------------------------------------------------------------------------
// Material slots

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    // Bind does not compare the slot with the material count, so the test is made at each write. A
    // curve on slot 3 of a renderer with three materials is ignored.
    if (bound.attribute < uint32_t(renderer->GetMaterialCount()))
        renderer->SetMaterialID(int(bound.attribute), instanceID);
}

int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const Renderer* renderer = static_cast<const Renderer*>(bound.targetObject);
    if (bound.attribute >= uint32_t(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterial(int(bound.attribute)).GetInstanceID();
}

bool RendererAnimationBinding::GenerateBinding(const std::string& path, bool isPPtrCurve, GenericBinding& outBinding) const
{
    const size_t prefixLength = sizeof(kMaterialSlotPrefix) - 1;
    if (!isPPtrCurve || !StartsWith(path, kMaterialSlotPrefix, prefixLength))
        return false;
    // Paths come from clip files: only decimal digits, without sign, up to
    // the closing bracket that ends the path, and a slot an int holds.
    const size_t close = path.size() - 1;
    // The prefix test has already ruled out an empty path, so close cannot have wrapped. A length
    // of prefixLength + 1 leaves no room for a digit, which rejects "m_Materials.Array.data[]".
    if (path.size() <= prefixLength + 1 || path[close] != ']')
        return false;
    uint64_t slot = 0;
    for (size_t i = prefixLength; i < close; ++i)
    {
        const char c = path[i];
        if (c < '0' || c > '9')
            return false;
        slot = slot * 10 + uint64_t(c - '0');
        // Testing after each digit bounds slot before the next multiplication, so a digit string
        // of any length cannot wrap the 64-bit value. 2147483647 passes; 2147483648 is refused at
        // its last digit.
        if (slot > 0x7FFFFFFFu)
            return false;
    }
    outBinding.attribute = uint32_t(slot);
    return true;
}

int RendererAnimationBinding::Bind(Object* target, const GenericBinding& binding, BoundCurve& record) const
{
    // The upper limit keeps the later conversions of the attribute to int from turning negative.
    if (AsRenderer(target) == nullptr || binding.attribute > 0x7FFFFFFFu)
        return -1;
    record.attribute = binding.attribute;
    return kMaterialClassID;
}

// ---------------------------------------------------------------------------
// Material values

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& path, bool isPPtrCurve,
                                                       GenericBinding& outBinding) const
{
    const size_t prefixLength = sizeof(kMaterialValuePrefix) - 1;
    if (isPPtrCurve || !StartsWith(path, kMaterialValuePrefix, prefixLength))
        return false;
    const std::string name = path.substr(prefixLength);
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
    {
        if (name.empty())
            return false;
        // Registers the name through a temporary whose own value is not needed. Bind later has
        // only the hash, and a hash can be resolved only for a registered name.
        FastPropertyName().Init(name.c_str());
        outBinding.attribute = (uint32_t(kFloatProperty) << 30) | ComputePropertyNameHash(name.c_str());
        return true;
    }
    // One component letter after the property name.
    if (dot == 0 || name.size() != dot + 2)
        return false;
    // Vector is the starting kind, so the x, y, z and w cases set just the component.
    uint32_t kind = kVectorComponent;
    uint32_t component = 0;
    switch (name[dot + 1])
    {
        case 'r': kind = kColorComponent; component = 0; break;
        case 'g': kind = kColorComponent; component = 1; break;
        case 'b': kind = kColorComponent; component = 2; break;
        case 'a': kind = kColorComponent; component = 3; break;
        case 'x': component = 0; break;
        case 'y': component = 1; break;
        case 'z': component = 2; break;
        case 'w': component = 3; break;
        default: return false;
    }
    const std::string property = name.substr(0, dot);
    FastPropertyName().Init(property.c_str());
    // For "material._Color.g" the dot is at 6 in "_Color.g", whose size is 8. Kind 1 and component
    // 1 give 0x40000000 | 0x10000000, so the attribute is 0x50000000 combined with the hash.
    outBinding.attribute = ComputePropertyNameHash(property.c_str()) | (kind << 30) | (component << 28);
    return true;
}

int RendererMaterialAnimationBinding::Bind(Object* target, const GenericBinding& binding, BoundCurve& record) const
{
    // Two bits can also hold kind 3, which no case in the getter or setter handles, so it is
    // refused here.
    if (AsRenderer(target) == nullptr || GetKind(binding.attribute) > kFloatProperty)
        return -1;
    int32_t id = -1;
    FastPropertyName::FindIndexByNameHash(binding.attribute & kNameMask, id);
    // An id of -1 masked to 28 bits becomes 0x0FFFFFFF. An unresolved name therefore does not make
    // the binding fail.
    record.attribute = (uint32_t(id) & kNameMask) | (binding.attribute & ~kNameMask);
    return kMessageDataFloat;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    const FastPropertyName name(int32_t(bound.attribute & kNameMask));
    const int component = int(GetComponent(bound.attribute));
    switch (GetKind(bound.attribute))
    {
        case kVectorComponent: block.ReplacePartialFloatProperty(name, 4, component, value); break;
        case kColorComponent: block.ReplacePartialColorProperty(name, 4, component, value); break;
        case kFloatProperty: block.ReplacePropertyFloat(name, value); break;
        default: break;
    }
    // Must follow the write, so that the hash is taken from the block's new contents.
    block.ComputeHash();

    // Only component 2 goes further, so writing r, g, b and a in turn updates the emission once,
    // at b, with what the block holds at that moment. A float property has component 0 and stops
    // here.
    if (component != 2 || name != EmissionColorName() || renderer->GetLightmapIndexRaw(1) > 0xFFFD)
        return;
    IEnlighten* enlighten = GetIEnlighten();
    float color[4];
    // A curve carries a single component, so the whole colour is read back from the block.
    if (enlighten != nullptr && block.GetColor(name, color))
        enlighten->SetEmissive(renderer, ColorRGBAf(color[0], color[1], color[2], color[3]));
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Renderer* renderer = static_cast<const Renderer*>(bound.targetObject);
    const FastPropertyName name(int32_t(bound.attribute & kNameMask));
    const uint32_t kind = GetKind(bound.attribute);
    const int component = int(GetComponent(bound.attribute));
    // Reading does not create a block; a renderer without one falls through to its materials.
    if (const MaterialPropertyBlock* block = renderer->GetCustomProperties())
    {
        float color[4];
        if (kind == kVectorComponent)
        {
            if (const float* vector = block->GetVector(name))
                return vector[component];
        }
        else if (kind == kColorComponent)
        {
            if (block->GetColor(name, color))
                return color[component];
        }
        else if (kind == kFloatProperty)
        {
            if (const float* single = block->GetFloat(name))
                return *single;
        }
    }
    // Reached when there is no block or the block lacks the property. Empty slots are passed over,
    // and the first match decides even if later materials hold other values.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        const Quarn::Material* material = renderer->GetMaterial(i).Dereference();
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (kind == kFloatProperty)
            return material->GetFloat(name);
        // Vector properties are read through GetColor too, so x, y, z and w come from r, g, b and
        // a.
        const Quarn::QuarnSavedColor color = material->GetColor(name);
        const float values[4] = {color.r, color.g, color.b, color.a};
        return values[component];
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------
// Registration

void Renderer::RegisterAnimationBindings()
{
    // Without the animation module nothing is made, and a repeated call leaves the existing pair
    // in place.
    if (GetIAnimation() == nullptr || s_SlotBinding != nullptr)
        return;
    // Renderers (class 25): material slots answer binding type 21, material
    // property values type 22.
    s_SlotBinding = QuarnNew<RendererAnimationBinding>(kMemRenderer);
    GetIAnimation()->RegisterBinding(25, 21, s_SlotBinding);
    s_ValueBinding = QuarnNew<RendererMaterialAnimationBinding>(kMemRenderer);
    GetIAnimation()->RegisterBinding(25, 22, s_ValueBinding);
}

void Renderer::UnregisterAnimationBindings()
{
    if (s_SlotBinding != nullptr)
        QuarnDelete(s_SlotBinding, kMemRenderer);
    if (s_ValueBinding != nullptr)
        QuarnDelete(s_ValueBinding, kMemRenderer);
    // Clearing the pointers makes GetRendererAnimationBinding return null again and lets a later
    // RegisterAnimationBindings create a new pair.
    s_SlotBinding = nullptr;
    s_ValueBinding = nullptr;
}

const IAnimationBinding* GetRendererAnimationBinding(int bindingType)
{
    if (bindingType == 21)
        return s_SlotBinding;
    if (bindingType == 22)
        return s_ValueBinding;
    return nullptr;
}
