#pragma once
#include "core/utility/LinkedList.h"

// A reverb zone as the audio manager drives it: updated after the sources
// each frame and given a new kit reverb after a reset. No component of this
// system joins the manager's list of zones, so the list stays empty.
class AudioReverbZone
{
public:
    virtual ~AudioReverbZone() { m_ReverbZoneNode.RemoveFromList(); }
    virtual void Update() = 0;
    virtual void RecreateReverb() = 0;

    ListNode<AudioReverbZone> m_ReverbZoneNode{this};
};
