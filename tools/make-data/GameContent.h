#pragma once
#include "ContentFile.h"
#include "text/Font.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The game's scenes and their assets, built from the game's own classes:
// scene 0 (the boot scene) into mainData, the main scene into level0 and its
// prefabs and assets into sharedassets1.assets. The scene names are the ones
// BuildSettings lists.
inline constexpr const char* kBootScenePath = "Scenes/Boot.scene";
inline constexpr const char* kMainScenePath = "Scenes/Slope.scene";
// The file of the Data folder that holds the clips' sound data.
inline constexpr const char* kSoundResourcePath = "sharedassets1.resource";

class Shader;
class Mesh;
class Texture;
namespace Quarn { class Material; }

// An object of another file that the scenes draw with, and its local ID there.
template<class T>
struct SharedObject
{
    T* object = nullptr;
    FileContents* file = nullptr;
    int64_t localID = 0;
};

struct GameContentFiles
{
    FileContents& boot;      // mainData
    FileContents& main;      // level0
    FileContents& mainAssets;  // sharedassets1.assets
    // What the scenes draw with: the unlit textured shader, the default
    // font's material and the built-in quad; pictures with a see-through
    // surround use the cutout (world sprites) or the blended (interface)
    // unlit shader.
    SharedObject<Shader> unlitShader;
    SharedObject<Quarn::Material> fontMaterial;
    SharedObject<Mesh> quad;
    SharedObject<Shader> transparentShader;
    SharedObject<Shader> cutoutShader;
    // The font's shader and glyph texture, for the texts' shadow material.
    SharedObject<Shader> fontShader;
    SharedObject<Texture> fontTexture;
    // The default font (for the characters a name may use).
    Font* defaultFont = nullptr;
    // What scripts load by path (lower-case paths), for the resource index
    // of mainData; filled by the builder with objects of the main scene's
    // assets.
    std::vector<std::pair<std::string, Object*>> resourcePaths;
    // The clips' generated sounds, one after the other, for the file
    // kSoundResourcePath; each clip's resource names its range.
    std::vector<uint8_t> soundResource;
};

// False, with the reason on standard error, when a part cannot be made.
bool BuildGameContent(GameContentFiles& files);
