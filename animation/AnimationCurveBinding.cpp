// The legacy animation component's curve bindings: the curves its clips
// animate, bound to the transforms and fields under its game object, and
// attached to its states.
#include "animation/Animation.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scripting/MonoScript.h"
#include "render/mesh/Renderer.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"

// ---------------------------------------------------------------------------
// Curve binding

void Animation::ValidateBindings()
{
    // Compares the object now registered under each instance ID with the stored pointer, without
    // dereferencing that pointer, so a target that is gone is noticed. Entries with neither ID nor
    // pointer are keys that found no target and are skipped.
    for (const AnimationBinding& binding : m_Bindings)
    {
        if (binding.targetInstanceID == 0 && binding.targetObject == nullptr)
            continue;
        if (FindObjectInInstanceIDMap(binding.targetInstanceID) != binding.targetObject)
        {
            // One stale target drops the whole table, because RebindCurves rebuilds it as a unit.
            // The return has to follow directly, as clearing ends the validity of the loop's
            // iterators.
            m_Bindings.clear();
            m_DirtyFlags |= kDirtyRebind;
            return;
        }
    }
}

namespace
{
// A CurveKey holds the address of its attribute name, so these names are objects with static
// lifetime; a temporary string would leave the key dangling.
const std::string kRotationAttribute = "m_LocalRotation";
const std::string kPositionAttribute = "m_LocalPosition";
const std::string kScaleAttribute = "m_LocalScale";

// The hash is kept in the curve itself, with 0 meaning not yet computed, so later rebinds reuse
// it. Code that changes a curve's path has to reset the hash to 0, or the key goes on carrying the
// old one.
template<class Curve>
CurveKey TransformCurveKey(const Curve& curve, const std::string& attribute)
{
    CurveKey key;
    key.path = &curve.path;
    key.classID = ClassID::Transform;
    key.attribute = &attribute;
    if (curve.hash == 0)
    {
        key.ComputeHash();
        curve.hash = key.hash;
    }
    key.hash = curve.hash;
    return key;
}

CurveKey FloatCurveKey(const FloatCurve& curve)
{
    CurveKey key;
    key.path = &curve.path;
    key.classID = curve.classID;
    key.attribute = &curve.attribute;
    // Unlike transform curves, a float curve names its own class, attribute and script. All of
    // them are in the key before its hash is computed.
    key.script = curve.script.Dereference();
    if (curve.hash == 0)
    {
        key.ComputeHash();
        curve.hash = key.hash;
    }
    key.hash = curve.hash;
    return key;
}

// A text shorter than the prefix compares unequal and gives false. For example,
// "m_LocalPosition.x" has the prefix "m_LocalPosition", while "m_Local" does not.
bool HasPrefix(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }
} // namespace

// Curves without keyframes are collected as well, so they get a binding although RebindCurves
// attaches no curve for them.
void Animation::CollectClipCurveKeys(CurveKeySet& keys, AnimationClip& clip)
{
    for (const QuaternionCurve& curve : clip.m_RotationCurves)
        keys.FindOrAdd(TransformCurveKey(curve, kRotationAttribute));
    for (const Vector3Curve& curve : clip.m_PositionCurves)
        keys.FindOrAdd(TransformCurveKey(curve, kPositionAttribute));
    for (const Vector3Curve& curve : clip.m_ScaleCurves)
        keys.FindOrAdd(TransformCurveKey(curve, kScaleAttribute));
    for (const FloatCurve& curve : clip.m_FloatCurves)
        keys.FindOrAdd(FloatCurveKey(curve));
}

void Animation::BuildBindings(LegacyTypeTreeCache& cache, const CurveKeySet& keys, Transform& root)
{
    // A binding sits at the index its key has in the set. Keys that cannot be bound therefore keep
    // an empty entry instead of being left out, which would shift the ones after them.
    m_Bindings.resize_initialized(size_t(keys.GetCount()));
    m_BoundTransforms.clear();
    m_AnimatedChannels = 0;
    // Old marks are cleared first, because the marks found at the end decide which transforms go
    // into m_BoundTransforms.
    ClearBoundTransformFlags(root);
    keys.ForEach([&](const CurveKey& key, int index) {
        AnimationBinding& entry = m_Bindings[size_t(index)];
        // The entry is emptied up front, so that each early return below leaves it unbound.
        entry = AnimationBinding{0, nullptr, 0, 0, nullptr};
        const std::string& path = *key.path;
        Transform* transform = path.empty() ? &root : FindTransformByPath(&root, path.c_str(), false);
        if (transform == nullptr)
            return;
        Quarn::GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            return;
        MonoScript* script = key.script != nullptr && key.script->IsDerivedFromClassID(ClassID::MonoScript)
                                 ? static_cast<MonoScript*>(key.script)
                                 : nullptr;
        Object* target = nullptr;
        // A game object is not one of its own components, so it is its own target. Material curves
        // are bound through the renderer on the object, and the remaining classes through the
        // component that matches class and script.
        if (key.classID == ClassID::GameObject)
            target = owner;
        else if (key.classID == ClassID::Material)
            target = owner->GetComponentByClassAndScript(ClassID::Renderer, script);
        else if (key.classID == kSkinnedMeshRendererClassID)
            // The skinned mesh renderer answers its base's class ID.
            target = dynamic_cast<SkinnedMeshRenderer*>(owner->QueryComponentByClass(ClassID::Renderer));
        else
            target = owner->GetComponentByClassAndScript(key.classID, script);
        if (target == nullptr)
            return;
        void* location = nullptr;
        uint32_t kind = 0;
        if (!BindAnimatedProperty(cache, key.classID, *target, *key.attribute, location, kind))
            return;
        if (key.classID == ClassID::Transform)
        {
            // Marks and channels are set only after the property was bound, so a failed transform
            // curve adds neither. The prefix test lets one component of a vector count for its
            // whole channel, and the channels add up over all bindings.
            transform->SetBoundTransformMark(true);
            const std::string& attribute = *key.attribute;
            if (HasPrefix(attribute, kRotationAttribute))
                m_AnimatedChannels |= Transform::kRotationChanged;
            if (HasPrefix(attribute, kPositionAttribute))
                m_AnimatedChannels |= Transform::kPositionChanged;
            if (HasPrefix(attribute, kScaleAttribute))
                m_AnimatedChannels |= Transform::kScaleChanged;
        }
        entry = AnimationBinding{target->GetInstanceID(), location, kind, 0, target};
    });
    CollectMarkedTransforms(root, m_BoundTransforms);
}

void Animation::AttachCurve(const CurveKeySet& keys, const CurveKey& key, const void* curve, AnimationState& state)
{
    const int index = keys.Find(key);
    if (index < 0)
        return;
    const AnimationBinding& binding = m_Bindings[size_t(index)];
    // The kind is tested before the cast, which holds only for bindings whose target is a
    // transform. Bindings of other kinds skip the mixing test and are attached regardless of it.
    const int kind = binding.GetKind();
    if ((kind == kLegacyLocalPosition || kind == kLegacyLocalRotation || kind == kLegacyLocalScale) &&
        !state.ShouldMixTransform(*static_cast<Transform*>(binding.targetObject)))
        return;
    state.SetCurve(index, curve);
}

void Animation::RebindCurves()
{
    // The keys point at strings inside the clips, so the set is used only within this call.
    CurveKeySet keys(1024);
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* root = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (root != nullptr)
    {
        // The keys of all states are gathered before anything is allocated, since the tables below
        // need the final count and indices.
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
                CollectClipCurveKeys(keys, *clip);
        BuildBindings(GetLegacyTypeTreeCache(), keys, *root);
        // Each state gets a table with a slot for every key, including those its clip does not
        // animate. Two clips with 3 and 5 curves that share 2 keys give 6 slots in both states.
        for (AnimationState* state : m_States)
        {
            state->FreeCurves();
            state->AllocateCurves(keys.GetCount());
        }
        for (AnimationState* state : m_States)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            // A curve without keyframes is passed over, so its slot receives no curve. For the
            // others the state is handed the address of the curve inside the clip.
            for (const QuaternionCurve& curve : clip->m_RotationCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, TransformCurveKey(curve, kRotationAttribute), &curve.curve, *state);
            for (const Vector3Curve& curve : clip->m_PositionCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, TransformCurveKey(curve, kPositionAttribute), &curve.curve, *state);
            for (const Vector3Curve& curve : clip->m_ScaleCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, TransformCurveKey(curve, kScaleAttribute), &curve.curve, *state);
            for (const FloatCurve& curve : clip->m_FloatCurves)
                if (curve.curve.GetKeyCount() > 0)
                    AttachCurve(keys, FloatCurveKey(curve), &curve.curve, *state);
        }
    }
    else
    {
        // Without a hierarchy nothing is bound, and no state keeps a curve
        // table sized for bindings that are gone.
        m_Bindings.clear();
        m_BoundTransforms.clear();
        m_AnimatedChannels = 0;
        for (AnimationState* state : m_States)
            state->FreeCurves();
    }
    // Both branches end here, so the rebind request is cleared even when there was no hierarchy to
    // bind to.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~uint32_t(kDirtyRebind);
}
