#pragma once
// Fresh textures for engine code that needs one no file holds (generated
// masks, downloaded player photos).
#include "core/memory/MemoryLabels.h"

class Texture2D;

// A new Texture2D made under the memory label: a new run-time instance ID,
// reset to its defaults and through its after-load step with the load mode.
// Null when the texture class is not registered.
Texture2D* CreateTexture2DFromCode(int loadMode, MemLabelIdentifier label);
