#pragma once
#include "scene/Behaviour.h"

// Lets a camera draw lens flares: while the layer is active, the flare
// manager keeps fades for the layer's camera.
class FlareLayer : public Behaviour
{
    QUARN_DECLARE_OBJECT(FlareLayer, Behaviour)
public:
    FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;
};
