#pragma once
#include "ContentFile.h"

// The game's scenes and their assets, built from the game's own classes:
// scene 0 (the boot scene) into mainData, the main scene into level0 and its
// prefabs and assets into sharedassets1.assets. The scene names are the ones
// BuildSettings lists.
inline constexpr const char* kBootScenePath = "Scenes/Boot.scene";
inline constexpr const char* kMainScenePath = "Scenes/Slope.scene";

struct GameContentFiles
{
    FileContents& boot;      // mainData
    FileContents& main;      // level0
    FileContents& mainAssets;  // sharedassets1.assets
};

// False, with the reason on standard error, when a part cannot be made.
bool BuildGameContent(GameContentFiles& files);
