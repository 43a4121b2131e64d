/*
 * Copies the enabled flag, weight and time of a component's animation states into fixed 12-byte
 * records and back. Record i belongs to the state at index i and carries no name, so both sides
 * need the same states in the same order. One provider object serves the module interface between
 * the create and destroy calls.
 */
#include "animation/AnimationStateNetworkProvider.h"
#include "animation/Animation.h"
#include "core/memory/MemoryMacros.h"
#include <cmath>
#include <cstring>

int AnimationStateNetworkProvider::GetStateCount(Animation& component)
{
    return component.GetStateCount();
}

void AnimationStateNetworkProvider::WriteStates(Animation& component, void* buffer, int count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = component.GetStateAtIndex(i);
        if (state == nullptr)
            break;
        // The three bytes after the enabled byte are left as the caller has them.
        uint8_t* record = out + size_t(i) * sizeof(AnimationStateNetworkRecord);
        record[0] = state->IsEnabled() ? 1 : 0;
        const float weight = state->GetWeight();
        const float time = float(state->GetTime());
        // Offsets 4 and 8 match the record struct: the state at index 2 starts at byte 24 and has
        // its time at byte 32.
        std::memcpy(record + 4, &weight, sizeof(float));
        std::memcpy(record + 8, &time, sizeof(float));
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& component, const void* buffer, int count)
{
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = component.GetStateAtIndex(i);
        if (state == nullptr)
            break;
        AnimationStateNetworkRecord record;
        std::memcpy(&record, in + size_t(i) * sizeof(record), sizeof(record));
        // Checked before the first setter, so a record is applied whole or leaves its state as it
        // was.
        if (!std::isfinite(record.weight) || !std::isfinite(record.time))
            continue;
        state->SetEnabled(record.enabled != 0);
        state->SetWeight(record.weight);
        state->SetTime(record.time);
    }
}

void CreateAnimationStateNetworkProvider()
{
    if (GetIAnimationStateNetworkProvider() == nullptr)
        SetIAnimationStateNetworkProvider(QuarnNew<AnimationStateNetworkProvider>(kMemAnimation));
}

void DestroyAnimationStateNetworkProvider()
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    // Unpublished before it is freed, so the getter does not hand out a deleted provider.
    SetIAnimationStateNetworkProvider(nullptr);
    if (provider != nullptr)
        QuarnDelete(static_cast<AnimationStateNetworkProvider*>(provider), kMemAnimation);
}
