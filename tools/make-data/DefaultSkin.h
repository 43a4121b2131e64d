#pragma once
#include "ContentFile.h"

// The default GUI skin of the built-in resources: "GameSkin/GameSkin.guiskin"
// (local ID 11000, a script object of the engine's GUISkin class) with its
// twenty styles, and the 26 skin textures (local IDs 11001 to 11026) drawn
// here as frames and fills, a distinct fill for each state. False, with the
// reason on standard error, when a part cannot be made.
bool AddDefaultSkin(FileContents& resources);
