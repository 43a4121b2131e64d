#pragma once
#include "core/utility/LinkedList.h"

// A mixer of the mixer runtime as the audio manager drives it: advanced once
// a frame, its kit objects released when the kit closes, its group routing
// applied again when the sources' routing is. While it is in the manager's
// list it is driven; the mixer runtime adds and removes its mixers.
class AudioMixer
{
public:
    virtual ~AudioMixer() { m_MixerNode.RemoveFromList(); }
    virtual void Update(float deltaTime) = 0;
    virtual void ReleaseKitObjects() = 0;
    virtual void ApplyRouting() = 0;

    ListNode<AudioMixer> m_MixerNode{this};
};
