#pragma once
#include "core/memory/DynamicArray.h"
#include <string>

class AfterLoadQueue;
class Object;

// The player's record of the loaded level.
struct LoadedLevelState
{
    // In the build list; -1 before the first load and for a bundle scene.
    int32_t loadedLevelIndex = -1;
    std::string levelPath;
    // Objects kept across level loads.
    dynamic_array<int32_t> keepList{kMemBaseObject};
    // Set when the loaded level came from a streamed-scene bundle.
    uint8_t loadedFromBundle = 0;
    std::string bundleSceneName;
    std::string pendingBundleSceneName;
};

LoadedLevelState& GetLoadedLevelState();
// Empties the keep list and the names, clears the bundle flag, stores the index.
void ResetLoadedLevelState(int levelIndex);

// Resolves a level by name (index -1) or index to its scene and shared-asset
// paths. A level that is not in the build settings is reported; false.
bool PlayerLoadLevel(const std::string& levelName, int levelIndex, std::string& scenePath, std::string& assetPath,
                     int& resolvedIndex);
// Loads "mainData" with "sharedassets0.assets" and waits for it.
void PlayerLoadFirstLevel();
// Keeps the object (and what it references) across level loads.
void AddDontDestroyOnLoad(Object* object);

// Scene completions by load mode: 0 replaces the scene, 1 and 5 add to it,
// 2 is the first scene.
void PlayerLevelLoaded(int levelIndex, const std::string& levelName, AfterLoadQueue& queue);
void IntegrateAdditiveLevel(const std::string& levelName, AfterLoadQueue& queue, int mode);
void IntegrateFirstLevel(AfterLoadQueue& queue);
// Destroys the scene's game objects (not persistent, not kept) and the level managers.
void UnloadGameScene();

int PlayerGetLoadedLevelIndex();
std::string PlayerGetLoadedLevelName();
int PlayerGetLevelCount();
