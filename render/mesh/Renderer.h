#pragma once
#include "scene/Component.h"

// Base of every component that draws.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the renderers.
class Renderer : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Renderer, Quarn::Component)
public:
    Renderer(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void PostInitializeClass() {}
    static void CleanupClass() {}
};

// Brings every renderer on the pending-update list up to date (bounds and
// scene entries after transform changes). No renderer enters the list yet,
// so there is nothing to update.
inline void UpdateAllRenderers() {}
