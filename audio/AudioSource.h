#pragma once
#include "audio/AudioBehaviour.h"

// Plays an audio clip in the scene.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the audio subsystem.
class AudioSource : public AudioBehaviour
{
    QUARN_DECLARE_OBJECT(AudioSource, AudioBehaviour)
public:
    AudioSource(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
