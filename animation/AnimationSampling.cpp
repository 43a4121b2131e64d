// The frame step of the legacy animation component and its sampling: the
// states that contribute, their layer weights, and the blend of their curves
// (normal, over all states and additive) into the bound transforms and fields.
#include "animation/Animation.h"
#include "animation/AnimationInternal.h"
#include "core/math/Quaternion.h"
#include "scene/Transform.h"
#include <algorithm>

namespace
{
// Layer first (higher first), then name in descending byte order.
bool CompareStatesByLayerAndName(const AnimationState* a, const AnimationState* b)
{
    // Equal layer and name answer false in both directions, as std::sort requires. The layer order
    // matters beyond sorting: ComputeLayerWeightsOf opens a new group whenever the layer differs
    // from the previous state's, so states of one layer must stand side by side.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return b->GetName() < a->GetName();
}
} // namespace

// ---------------------------------------------------------------------------
// Frame step and sampling

void Animation::UpdateAnimation(double time)
{
    for (int layer : m_SyncLayers)
        SyncLayerTime(layer);

    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    stopped.reserve(m_States.size());
    bool sampleNeeded = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        // A state that stopped but is marked for deletion is left out, because it is deleted
        // further down in this same pass and the pointers in stopped are used after the loop.
        if (state->IsEnabled() && state->UpdateTime(*this, time) && !state->IsMarkedForDeletion())
            stopped.push_back(state);
        if (AnimationInternal::ContributesToSample(*state))
            sampleNeeded = true;
        // The state's bits are merged unchanged, so its dirty flag values have to match those of
        // the component. Clearing them right after means each change is handed over once.
        m_DirtyFlags |= state->GetStateDirty();
        state->ClearStateDirty();
        if (state->IsMarkedForDeletion())
        {
            DeleteState(state);
            m_DirtyFlags |= kDirtyResort;
            // The next state slides into slot i, so i only advances when nothing was erased.
            m_States.erase(m_States.begin() + i);
            // m_ActiveStates may still hold the deleted pointer. A count of 0 makes the next
            // UpdateActiveStates rebuild the binding masks as soon as one state blends, even if a
            // new state happens to sit at the same address.
            m_ActiveStateCount = 0;
        }
        else
            ++i;
    }

    ProcessQueue(sampleNeeded);

    if (!stopped.empty())
    {
        // A stopped state has already been reset, so it is put back at its last time for one more
        // sample. That single pass also covers the states still playing, which is why the plain
        // sample below is only the else case. Begin and End swap values and must stay paired
        // around it.
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        SampleInternal();
        for (AnimationState* state : stopped)
            state->EndFinalSample();
    }
    else if (sampleNeeded)
        SampleInternal();
}

// Samples at the current times without advancing them. Dirty flags are collected from all states
// even if none contributes, so a pending rebind or resort waits in m_DirtyFlags for the next
// sample.
void Animation::Sample()
{
    bool contributes = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= state->GetStateDirty();
        state->ClearStateDirty();
        if (AnimationInternal::ContributesToSample(*state))
            contributes = true;
    }
    if (contributes)
        SampleInternal();
}

namespace
{
// Scratch storage of one value per state: on the stack up to 1999 bytes,
// from the temporary allocator beyond.
template<class T>
class ScratchArray
{
public:
    // With 4-byte floats, 499 values (1996 bytes) stay on the stack and 500 go to the heap. The
    // elements start uninitialised in both cases, so each one must be written before it is read.
    explicit ScratchArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count * sizeof(T) <= sizeof(m_Stack))
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    // m_Data can point into this very member, so the object must stay where it was constructed; a
    // copy would keep pointing at the source's storage.
    T m_Stack[1999 / sizeof(T)];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// The normalised weights of n states in list order: the higher layers take
// their share first, a layer leaves 1 minus its weight sum to the layers
// after it, and the result is renormalised to sum 1. A state that is not
// included weighs 0 but still counts as the previous state for grouping.
template<class StateAt, class Included>
void ComputeLayerWeightsOf(int n, StateAt stateAt, Included included, float* out)
{
    if (n == 0)
        return;
    ScratchArray<int> groupOf{size_t(n)};
    ScratchArray<float> groupSum{size_t(n) + 1};
    int group = 0;
    int previousLayer = stateAt(0)->GetLayer();
    groupSum[0] = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const AnimationState* state = stateAt(k);
        if (included(k))
        {
            if (state->GetLayer() != previousLayer)
            {
                ++group;
                groupSum[size_t(group)] = 0.0f;
            }
            groupSum[size_t(group)] += state->GetWeight();
            groupOf[size_t(k)] = group;
            out[k] = state->GetWeight();
        }
        else
        {
            out[k] = 0.0f;
            // Any valid group will do here: the weight is 0, so the scale it gets multiplied by
            // makes no difference.
            groupOf[size_t(k)] = 0;
        }
        previousLayer = state->GetLayer();
    }
    // Each group's scale replaces its sum.
    float remaining = 1.0f;
    // With weight 0.6 in the upper layer and 1.0 in the lower, the upper scale is 1 and leaves
    // 0.4, so the results are 0.6 and 0.4. Two states of weight 1 in one layer sum to 2, get the
    // scale 0.5 each and leave nothing for lower layers. A sum below 1 is not scaled up at this
    // point.
    for (int g = 0; g <= group; ++g)
    {
        const float sum = groupSum[size_t(g)];
        groupSum[size_t(g)] = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - remaining * sum, 0.0f);
    }
    float total = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        out[k] *= groupSum[size_t(groupOf[size_t(k)])];
        total += out[k];
    }
    // Fills up what the layers left unused: a lone state of weight 0.2 ends at 1, so a partial
    // weight does not shrink the pose towards zero. If the total is not above the epsilon, all
    // weights become 0 instead of being divided by almost nothing.
    for (int k = 0; k < n; ++k)
        out[k] = total > AnimationInternal::kWeightEpsilon ? out[k] / total : 0.0f;
}

bool IsAdditive(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > AnimationInternal::kWeightEpsilon &&
           state.GetBlendMode() == kBlendModeAdditive;
}

bool BlendsNormally(const AnimationState& state)
{
    return AnimationInternal::ContributesToSample(state) && state.GetBlendMode() == kBlendModeBlend;
}

// The curve arrives as an untyped pointer, so the caller has to pick the evaluator by the
// binding's kind; a mismatch would go unnoticed by the compiler. The const is cast away to call
// EvaluateClamp through a non-const pointer.
Vector3f EvaluateVector3(const void* curve, float time)
{
    return static_cast<AnimationCurveVec3*>(const_cast<void*>(curve))->EvaluateClamp(time);
}

Quaternionf EvaluateQuaternion(const void* curve, float time)
{
    return static_cast<AnimationCurveQuat*>(const_cast<void*>(curve))->EvaluateClamp(time);
}

float EvaluateFloat(const void* curve, float time)
{
    return static_cast<AnimationCurve*>(const_cast<void*>(curve))->EvaluateClamp(time);
}

// Sign-aligned accumulation into acc.
void AccumulateQuaternion(Quaternionf& acc, const Quaternionf& q, float weight)
{
    // q and -q are the same rotation, so adding them unaligned would cancel them out. With acc.w
    // at 0.5, adding (0, 0, 0, -1) at weight 0.5 flips the sign and gives 1, not 0. An all-zero
    // acc has a dot product of 0 and takes the first q as it is.
    const float sign = Dot(q, acc) < 0.0f ? -1.0f : 1.0f;
    const float w = weight * sign;
    acc.x += w * q.x;
    acc.y += w * q.y;
    acc.z += w * q.z;
    acc.w += w * q.w;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    // A sum this short has no usable direction, for example when nothing was accumulated, and
    // dividing by it would give infinities or NaN.
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Tells a component whose fields sampling wrote about the change, once per
// run of bindings on the same object.
class FieldChangeBatch
{
public:
    // Call it before writing the value. For bindings on A, A, B, the first call for B notifies A,
    // whose writes are then finished, and the closing Flush notifies B. Other binding kinds return
    // early and do not end a run.
    void Wrote(const AnimationBinding& binding)
    {
        if (binding.GetKind() != kLegacyFloatField && binding.GetKind() != kLegacyBoolField)
            return;
        if (binding.targetObject != m_Object)
        {
            Flush();
            m_Object = binding.targetObject;
        }
    }
    // Has to be called once more after the last binding, or the object of the final run would
    // never hear of its change.
    void Flush()
    {
        if (m_Object != nullptr)
            m_Object->AfterLoad(0);
        m_Object = nullptr;
    }

private:
    Object* m_Object = nullptr;
};

// Scale does not go through a plain store like position, because the transform's scale type
// depends on the value and must be updated with it. The binding's targetObject must be a
// Transform.
void WriteScale(const AnimationBinding& binding, const Vector3f& value)
{
    *static_cast<Vector3f*>(binding.location) = value;
    static_cast<Transform*>(binding.targetObject)->UpdateScaleType();
}
} // namespace

void Animation::SampleInternal()
{
    // A written value can reach back into the component (a field's change
    // handler that steps it): the bindings being walked stay as they are.
    if (m_Sampling)
        return;
    // A nested call returns without sampling and is not repeated later; the outer pass simply
    // carries on with its bindings.
    m_Sampling = true;
    SampleBindings();
    m_Sampling = false;
}

void Animation::SampleBindings()
{
    // The flags are tested after this call, so a rebind requested by it would still happen in this
    // pass. Rebinding and sorting both come before any blending, which relies on curve indices
    // matching m_Bindings and on the layer order.
    ValidateBindings();
    if ((m_DirtyFlags & kDirtyRebind) != 0)
        RebindCurves();
    if ((m_DirtyFlags & kDirtyResort) != 0)
    {
        std::sort(m_States.begin(), m_States.end(), CompareStatesByLayerAndName);
        m_DirtyFlags &= ~uint32_t(kDirtyResort);
        m_ActiveStateCount = 0;
    }
    if (m_Bindings.empty())
        return;
    // False selects the slower blend without masks. True with a count of 0 means that no state
    // blends normally, so the bound values stay as they are and only the additive pass may change
    // them.
    if (!UpdateActiveStates())
        BlendAllStates();
    else if (m_ActiveStateCount > 0)
        BlendActiveStates();
    BlendAdditive();
    NotifyBoundTransforms();
}

// Gathers the normally blending states in list order and records per binding, as bit k of
// stateMask, whether active state k has a curve for it. Returns false when the fixed array fills
// up before the end of the list, even if the remaining states would not blend.
bool Animation::UpdateActiveStates()
{
    int found = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_States.size() && found < kMaxActiveStates; ++i)
    {
        AnimationState* state = m_States[i];
        if (!BlendsNormally(*state))
            continue;
        if (m_ActiveStates[found] != state)
        {
            m_ActiveStates[found] = state;
            changed = true;
        }
        ++found;
    }
    if (i < m_States.size())
    {
        // Too many states blend for the masks; the count is stale from here.
        m_ActiveStateCount = 0;
        return false;
    }
    // Same states in the same slots as last time: the masks still hold. Comparing the count as
    // well catches a list that merely got shorter.
    if (!changed && found == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = found;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        uint32_t mask = 0;
        for (int k = 0; k < found; ++k)
            if (m_ActiveStates[k]->GetCurve(int(j)) != nullptr)
                mask |= 1u << k;
        m_Bindings[j].stateMask = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    const int count = m_ActiveStateCount;
    float weights[kMaxActiveStates];
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    FieldChangeBatch batch;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        AnimationBinding& binding = m_Bindings[j];
        const uint32_t mask = binding.stateMask;
        // Weights depend on which states animate the binding, so they are reused only while
        // neighbouring bindings share a mask. With masks 3, 3, 1 they are computed twice.
        if (!haveWeights || mask != weightsMask)
        {
            ComputeLayerWeightsOf(
                count, [&](int k) { return m_ActiveStates[k]; }, [&](int k) { return (mask & (1u << k)) != 0; }, weights);
            weightsMask = mask;
            haveWeights = true;
        }
        // No active state animates this target, so it keeps its value instead of being overwritten
        // with zero.
        if (mask == 0)
            continue;
        const int j32 = int(j);
        switch (binding.GetKind())
        {
        case kLegacyUnbound:
            break;
        case kLegacyLocalPosition:
        case kLegacyLocalScale:
        {
            Vector3f value(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
                if ((mask & (1u << k)) != 0)
                    value += EvaluateVector3(m_ActiveStates[k]->GetCurve(j32), m_ActiveStates[k]->GetWrappedTime()) * weights[k];
            if (binding.GetKind() == kLegacyLocalPosition)
                *static_cast<Vector3f*>(binding.location) = value;
            else
                WriteScale(binding, value);
            break;
        }
        case kLegacyLocalRotation:
        {
            Quaternionf& target = *static_cast<Quaternionf*>(binding.location);
            // Starts from zero rather than identity, since identity would enter the weighted sum
            // as an extra rotation. The sum builds up in place and is a valid rotation only after
            // the normalisation below.
            target = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
                if ((mask & (1u << k)) != 0)
                    AccumulateQuaternion(target, EvaluateQuaternion(m_ActiveStates[k]->GetCurve(j32), m_ActiveStates[k]->GetWrappedTime()),
                                         weights[k]);
            target = NormalizeOrIdentity(target);
            break;
        }
        default:
        {
            float value = 0.0f;
            for (int k = 0; k < count; ++k)
                if ((mask & (1u << k)) != 0)
                    value += weights[k] * EvaluateFloat(m_ActiveStates[k]->GetCurve(j32), m_ActiveStates[k]->GetWrappedTime());
            batch.Wrote(binding);
            WriteBoundFloat(binding, value);
            break;
        }
        }
    }
    batch.Flush();
}

// Does the work of BlendActiveStates without its limit on the number of states: the participants
// are determined afresh for each binding, at the price of a weight computation every time.
void Animation::BlendAllStates()
{
    const int n = int(m_States.size());
    ScratchArray<float> weights{size_t(n)};
    FieldChangeBatch batch;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        AnimationBinding& binding = m_Bindings[j];
        const int j32 = int(j);
        ComputeLayerWeightsOf(
            n, [&](int k) { return m_States[size_t(k)]; },
            [&](int k) { return BlendsNormally(*m_States[size_t(k)]) && m_States[size_t(k)]->GetCurve(j32) != nullptr; },
            &weights[0]);
        if (binding.GetKind() == kLegacyUnbound)
            continue;
        bool contributed = false;
        Vector3f vector(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 0.0f);
        float value = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const AnimationState& state = *m_States[size_t(k)];
            const void* curve = state.GetCurve(j32);
            const float w = weights[size_t(k)];
            // Weights at or below the epsilon count as absent. If that leaves no state,
            // contributed stays false and the target is not written.
            if (curve == nullptr || !(w > AnimationInternal::kWeightEpsilon))
                continue;
            contributed = true;
            switch (binding.GetKind())
            {
            case kLegacyLocalPosition:
            case kLegacyLocalScale: vector += EvaluateVector3(curve, state.GetWrappedTime()) * w; break;
            case kLegacyLocalRotation: AccumulateQuaternion(rotation, EvaluateQuaternion(curve, state.GetWrappedTime()), w); break;
            default: value += w * EvaluateFloat(curve, state.GetWrappedTime()); break;
            }
        }
        if (!contributed)
            continue;
        switch (binding.GetKind())
        {
        case kLegacyLocalPosition: *static_cast<Vector3f*>(binding.location) = vector; break;
        case kLegacyLocalScale: WriteScale(binding, vector); break;
        case kLegacyLocalRotation: *static_cast<Quaternionf*>(binding.location) = NormalizeOrIdentity(rotation); break;
        default:
            batch.Wrote(binding);
            WriteBoundFloat(binding, value);
            break;
        }
    }
    batch.Flush();
}

// Runs after the normal blend because it adds to the value now stored at the target. Additive
// weights are not shared out between layers or normalised: each state adds its own offset in full
// proportion to its weight. Float and bool targets are skipped.
void Animation::BlendAdditive()
{
    bool any = false;
    for (const AnimationState* state : m_States)
        any = any || IsAdditive(*state);
    if (!any)
        return;
    for (size_t j = 0; j < m_Bindings.size(); ++j)
    {
        AnimationBinding& binding = m_Bindings[j];
        const int kind = binding.GetKind();
        if (kind != kLegacyLocalPosition && kind != kLegacyLocalScale && kind != kLegacyLocalRotation)
            continue;
        const int j32 = int(j);
        bool touched = false;
        Vector3f vector(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (kind == kLegacyLocalRotation)
            rotation = *static_cast<const Quaternionf*>(binding.location);
        else
            vector = *static_cast<const Vector3f*>(binding.location);
        for (const AnimationState* state : m_States)
        {
            if (!IsAdditive(*state))
                continue;
            const void* curve = state->GetCurve(j32);
            if (curve == nullptr)
                continue;
            touched = true;
            const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
            if (kind == kLegacyLocalRotation)
            {
                const AnimationCurveQuat& quat = *static_cast<const AnimationCurveQuat*>(curve);
                // The offset is the rotation from the curve's first key to the current time, so a
                // clip standing at its first key adds nothing. Making w non-negative selects the
                // shorter way round before it is weighted.
                Quaternionf d = Conjugate(quat.GetKey(0).value) * EvaluateQuaternion(curve, state->GetWrappedTime());
                if (d.w < 0.0f)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                // Blends from identity to the offset and renormalises. A 90 degree turn about z,
                // (0, 0, 0.707, 0.707), at weight 0.5 becomes (0, 0, 0.354, 0.854) and,
                // normalised, a turn of 45 degrees.
                const Quaternionf weighted = NormalizeOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, 1.0f + w * (d.w - 1.0f)));
                rotation = rotation * weighted;
            }
            else
            {
                const AnimationCurveVec3& vec = *static_cast<const AnimationCurveVec3*>(curve);
                vector += (EvaluateVector3(curve, state->GetWrappedTime()) - vec.GetKey(0).value) * w;
            }
        }
        if (!touched)
            continue;
        if (kind == kLegacyLocalRotation)
            *static_cast<Quaternionf*>(binding.location) = NormalizeOrIdentity(rotation);
        else if (kind == kLegacyLocalPosition)
            *static_cast<Vector3f*>(binding.location) = vector;
        else
            WriteScale(binding, vector);
    }
}

// Blending stores position and rotation straight through pointers, which tells the transforms
// nothing. They are notified here, once each, after both blend passes have finished.
void Animation::NotifyBoundTransforms()
{
    int mask = m_AnimatedChannels;
    if (m_AnimatePhysics)
        mask |= Transform::kAnimatedChange;
    for (Transform* transform : m_BoundTransforms)
        transform->NotifyTransformChanged(mask);
}
