#pragma once
#include "scene/Behaviour.h"

// Base of the audio components.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the audio subsystem.
class AudioBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
