#pragma once
// The scene singleton through which selected items restyle the scene: a
// table of named material groups, so that an item can put a shared texture
// on a group's material by name. Switching whole texture sets comes with the
// world styles.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
struct MaterialGroup : mrt::Object
{
    mrt::String* Name;
    QuarnEngine::Material* Material;
};

// A set of shared textures, clips and colours for the scene's materials and
// sound assets. Its entries and the switch between sets come with the world
// styles.
struct TextureSet : QuarnEngine::ScriptableObject
{
};

struct TextureSetSwitcher;
struct TextureSetSwitcherStatics
{
    TextureSetSwitcher* Instance;
};

struct TextureSetSwitcher : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<MaterialGroup*>* Groups;

    static TextureSetSwitcherStatics& Statics();
    static TextureSetSwitcher* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    // The first group of the name; none (with an error line) when missing.
    MaterialGroup* FindGroup(mrt::String* name);
    // The group's material gets the shared texture of the name.
    void SetGroupTexture(mrt::String* groupName, mrt::String* textureName);
    // Switching to a set is not supported yet: a set is reported as an error
    // and nothing changes; none asks for nothing.
    void ApplyTextureSet(TextureSet* set);
};
} // namespace Game
