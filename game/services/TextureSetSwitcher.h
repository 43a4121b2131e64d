#pragma once
// The scene singleton through which selected items restyle the scene: a
// table of named material groups, so that an item can put a shared texture
// on a group's material by name, and the texture set applied last. A set
// binds shared textures to materials, shared clips to sound assets and
// colours to materials; switching sets takes what the new set needs from the
// shared-asset table and lets go of what the old one held, in an order that
// never drops a texture or clip both sets use.
#include "game/services/AssetPack.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
struct MaterialGroup : mrt::Object
{
    mrt::String* Name;
    QuarnEngine::Material* Material;
};

// A shared texture for materials; entries of two sets correspond by name.
struct TextureEntry : mrt::Object
{
    mrt::String* Name;
    MaterialList* Materials;
};
struct ColorEntry : mrt::Object
{
    QuarnEngine::Material* Material;
    QuarnEngine::Color Color;
};
// A shared clip for sound assets.
struct ClipEntry : mrt::Object
{
    mrt::String* Name;
    SoundAssetList* Sounds;
};
using TextureEntryList = mrt::corlib::List<TextureEntry*>;
using ColorEntryList = mrt::corlib::List<ColorEntry*>;
using ClipEntryList = mrt::corlib::List<ClipEntry*>;

// A set of shared textures, clips and colours for the scene's materials and
// sound assets.
struct TextureSet : QuarnEngine::ScriptableObject
{
    TextureEntryList* Textures;
    ColorEntryList* Colors;
    ClipEntryList* Clips;

    void Constructor();
};

struct TextureSetSwitcher;
struct TextureSetSwitcherStatics
{
    TextureSetSwitcher* Instance;
};

struct TextureSetSwitcher : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<MaterialGroup*>* Groups;
    TextureSet* CurrentSet;

    static TextureSetSwitcherStatics& Statics();
    static TextureSetSwitcher* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    // The first group of the name; none (with an error line) when missing.
    MaterialGroup* FindGroup(mrt::String* name);
    // The group's material gets the shared texture of the name.
    void SetGroupTexture(mrt::String* groupName, mrt::String* textureName);
    // Makes the set current: the old set's materials and sound assets are
    // emptied, the references of names the new set lacks are released before
    // the new set loads its own (one per material or sound asset), its colours
    // are set, and the references of names both sets share are released last.
    // No set releases the old set's references and leaves none current.
    void ApplyTextureSet(TextureSet* set);
};
} // namespace Game
