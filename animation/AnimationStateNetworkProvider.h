#pragma once
#include "core/utility/ModuleInterfaces.h"
#include <cstdint>

// One state's record on the wire.
struct AnimationStateNetworkRecord
{
    uint8_t enabled;
    uint8_t unused[3];
    float weight;
    float time;
};
static_assert(sizeof(AnimationStateNetworkRecord) == 12, "network state records are 12 bytes");

// The states of an Animation component as network records. The records
// come from other peers: reading stops at the component's state count and
// skips a record whose weight or time is not finite.
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Animation& component) override;
    void WriteStates(Animation& component, void* buffer, int count) override;
    void ReadStates(Animation& component, const void* buffer, int count) override;
};

// Allocate the provider and publish it as the module interface; the
// destroy frees it and clears the interface.
void CreateAnimationStateNetworkProvider();
void DestroyAnimationStateNetworkProvider();
