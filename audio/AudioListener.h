#pragma once
#include "audio/AudioBehaviour.h"

// The point the scene's sound is heard from.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the audio subsystem.
class AudioListener : public AudioBehaviour
{
    QUARN_DECLARE_OBJECT(AudioListener, AudioBehaviour)
public:
    AudioListener(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
