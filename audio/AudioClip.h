#pragma once
#include "audio/SampleClip.h"

// Sound data.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the audio subsystem.
class AudioClip : public SampleClip
{
    QUARN_DECLARE_OBJECT(AudioClip, SampleClip)
public:
    AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : SampleClip(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
