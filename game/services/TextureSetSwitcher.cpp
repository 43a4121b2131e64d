/*
 * Moves the scene's materials and sound assets from one texture set to another while the reference
 * counts of the shared assets stay even. ApplyTextureSet empties the old set's slots, then lets go
 * of the old references in two passes around the loading of the new set: names that go away first,
 * names that stay last. Which pass a name falls into is decided by comparing entry names as UTF-8
 * text. Finding a group by name is a separate path that changes one material and leaves CurrentSet
 * alone. The blocks at the end register the types with the managed runtime.
 */
#include "game/services/TextureSetSwitcher.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtRegistry.h"
#include "game/services/GameResourceManager.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

// The static fields live in storage tied to the registered runtime class, not in a C++ static.
// Awake writes Instance there and get_Instance reads it back through this same accessor.
TextureSetSwitcherStatics& TextureSetSwitcher::Statics()
{
    return *mrt::StaticFields<TextureSetSwitcherStatics>(mrt::GetClass<TextureSetSwitcher>());
}

MaterialGroup* TextureSetSwitcher::FindGroup(mrt::String* name)
{
    const std::string wanted = ToUtf8(name);
    // A null Groups array skips the loop and ends in the same error line as an unknown name. Null
    // slots are stepped over.
    for (int64_t i = 0; Groups != nullptr && i < int64_t(Groups->Length()); ++i)
    {
        MaterialGroup* group = Groups->Items()[i];
        if (group != nullptr && ToUtf8(group->Name) == wanted)
            return group;
    }
    LogError(std::string(GameLiterals::kMaterialGroupNotFound) + wanted);
    return nullptr;
}

// An unknown group changes nothing; FindGroup has then already logged the name. The texture put
// here is not recorded in CurrentSet, so a later set replaces it only if it lists the same
// material.
void TextureSetSwitcher::SetGroupTexture(mrt::String* groupName, mrt::String* textureName)
{
    if (MaterialGroup* group = FindGroup(groupName))
        GameResourceManager::SetMaterialTextureByName(group->Material, textureName);
}

// A new set starts with empty lists. Applying it as it is binds nothing, yet still releases what
// the previous set held.
void TextureSet::Constructor()
{
    Textures = NewList<TextureEntry>();
    Colors = NewList<ColorEntry>();
    Clips = NewList<ClipEntry>();
}

namespace
{
// Works for any entry type with a Name, here textures and clips. Null entries match nothing.
template<class Entry>
bool HasEntryNamed(mrt::corlib::List<Entry*>* entries, mrt::String* name)
{
    const std::string wanted = ToUtf8(name);
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        Entry* entry = ListAt(entries, i);
        if (entry != nullptr && ToUtf8(entry->Name) == wanted)
            return true;
    }
    return false;
}

// The member pointer picks which list of the set is searched. A null set has no names, so when
// switching to no set every old name falls into the "not shared" pass.
template<class Entry>
bool NewSetHas(TextureSet* set, mrt::corlib::List<Entry*>* TextureSet::*entries, mrt::String* name)
{
    return set != nullptr && HasEntryNamed(set->*entries, name);
}

// The old set's references of names the new set has too (shared), or of the
// names it lacks (not shared).
void ReleaseOldReferences(TextureSet* old, TextureSet* next, bool shared)
{
    // The count is read from the list at release time: an entry with three materials gives back
    // three references, as many as were loaded for it. The lists of the current set must therefore
    // keep their length while it is applied.
    for (int32_t i = 0; i < ListCount(old->Textures); ++i)
        if (TextureEntry* entry = ListAt(old->Textures, i);
            entry != nullptr && NewSetHas(next, &TextureSet::Textures, entry->Name) == shared)
            GameResourceManager::ReleaseShared(entry->Name, ListCount(entry->Materials));
    // Clips are compared with clips alone; a texture of the same name in the new set does not make
    // a clip shared.
    for (int32_t i = 0; i < ListCount(old->Clips); ++i)
        if (ClipEntry* entry = ListAt(old->Clips, i);
            entry != nullptr && NewSetHas(next, &TextureSet::Clips, entry->Name) == shared)
            GameResourceManager::ReleaseShared(entry->Name, ListCount(entry->Sounds));
}
} // namespace

// Example: the old set has A on two materials and B on one, the new set has A on three. B gives
// back one, A is loaded three times (five held), then gives back two, which leaves the three the
// new set needs. Applying the current set again takes the same path and ends with unchanged
// counts.
void TextureSetSwitcher::ApplyTextureSet(TextureSet* set)
{
    TextureSet* next = QE::Object::op_Implicit(set) ? set : nullptr;
    TextureSet* old = QE::Object::op_Implicit(CurrentSet) ? CurrentSet : nullptr;
    if (old != nullptr)
    {
        // The slots are emptied before any reference is given back, so no listed material or sound
        // still points at an asset being released.
        for (int32_t i = 0; i < ListCount(old->Textures); ++i)
            if (TextureEntry* entry = ListAt(old->Textures, i))
                for (int32_t m = 0; m < ListCount(entry->Materials); ++m)
                    if (QE::Material* material = ListAt(entry->Materials, m); QE::Object::op_Implicit(material))
                        material->set_mainTexture(nullptr);
        for (int32_t i = 0; i < ListCount(old->Clips); ++i)
            if (ClipEntry* entry = ListAt(old->Clips, i))
                for (int32_t k = 0; k < ListCount(entry->Sounds); ++k)
                    if (SoundAsset* sound = ListAt(entry->Sounds, k))
                        sound->Clip = nullptr;
        ReleaseOldReferences(old, next, false);
    }
    if (next != nullptr)
    {
        // One reference per listed material or sound asset, also for a slot
        // left empty, so that the release by count later stays balanced.
        for (int32_t i = 0; i < ListCount(next->Textures); ++i)
            if (TextureEntry* entry = ListAt(next->Textures, i))
                for (int32_t m = 0; m < ListCount(entry->Materials); ++m)
                {
                    // Moving this call out of the loop would take one reference where the release
                    // later gives back one per material.
                    QE::Texture* texture = GameResourceManager::Load<QE::Texture>(entry->Name);
                    if (QE::Material* material = ListAt(entry->Materials, m); QE::Object::op_Implicit(material))
                        material->set_mainTexture(texture);
                }
        for (int32_t i = 0; i < ListCount(next->Clips); ++i)
            if (ClipEntry* entry = ListAt(next->Clips, i))
                for (int32_t k = 0; k < ListCount(entry->Sounds); ++k)
                {
                    QE::AudioClip* clip = GameResourceManager::Load<QE::AudioClip>(entry->Name);
                    if (SoundAsset* sound = ListAt(entry->Sounds, k))
                        sound->Clip = clip;
                }
        mrt::String* colorProperty = ManagedText(GameLiterals::kTextureSetColorProperty);
        // Colours hold no references and are not undone on a switch: a material the new set does
        // not list keeps the colour of the old one.
        for (int32_t i = 0; i < ListCount(next->Colors); ++i)
            if (ColorEntry* entry = ListAt(next->Colors, i); entry != nullptr && QE::Object::op_Implicit(entry->Material))
                entry->Material->SetColor(colorProperty, entry->Color);
    }
    // By now the new set holds its own references to the shared names, so giving back the old ones
    // cannot bring their count to zero.
    if (old != nullptr)
        ReleaseOldReferences(old, next, true);
    CurrentSet = next;
}

MRT_LIST_INSTANCE(Game::TextureEntry*)
MRT_LIST_INSTANCE(Game::ColorEntry*)
MRT_LIST_INSTANCE(Game::ClipEntry*)

MRT_CLASS(TextureEntry, mrt::Object, GameLiterals::kImage, "", "TextureEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &TextureEntry::Name);
    c.Field("Materials", &TextureEntry::Materials);
}

MRT_CLASS(ColorEntry, mrt::Object, GameLiterals::kImage, "", "ColorEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Material", &ColorEntry::Material);
    c.Field("Color", &ColorEntry::Color);
}

MRT_CLASS(ClipEntry, mrt::Object, GameLiterals::kImage, "", "ClipEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &ClipEntry::Name);
    c.Field("Sounds", &ClipEntry::Sounds);
}

MRT_CLASS(TextureSet, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "TextureSet")
{
    c.Field("Textures", &TextureSet::Textures);
    c.Field("Colors", &TextureSet::Colors);
    c.Field("Clips", &TextureSet::Clips);
    c.Method<&TextureSet::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(MaterialGroup, mrt::Object, GameLiterals::kImage, "", "MaterialGroup")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &MaterialGroup::Name);
    c.Field("Material", &MaterialGroup::Material);
}

MRT_CLASS(TextureSetSwitcher, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TextureSetSwitcher")
{
    c.Field("Groups", &TextureSetSwitcher::Groups);
    // Run-time state that is not saved with the scene.
    c.Field("CurrentSet", &TextureSetSwitcher::CurrentSet, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &TextureSetSwitcherStatics::Instance, mrt::kFieldPrivate);
    c.Method<&TextureSetSwitcher::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TextureSetSwitcher::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&TextureSetSwitcher::FindGroup>("FindGroup");
    c.Method<&TextureSetSwitcher::SetGroupTexture>("SetGroupTexture");
    c.Method<&TextureSetSwitcher::ApplyTextureSet>("ApplyTextureSet");
}
} // namespace Game
