#pragma once
// Sounds as data assets: a SoundAsset names one clip (the shared-asset cache,
// asset packs and texture sets may replace it at run time, so players read it
// when they play), and an AudioSourceSettings asset says how 3-D sources are
// set up.
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
struct GameObject;
}

namespace Game
{
struct SoundAsset : QuarnEngine::ScriptableObject
{
    QuarnEngine::AudioClip* Clip;

    // The clip when the asset exists, else none.
    static QuarnEngine::AudioClip* ClipOf(SoundAsset* asset);
};

struct AudioSourceSettings : QuarnEngine::ScriptableObject
{
    int32_t RolloffMode;
    float MinDistance;
    float MaxDistance;

    void Constructor();
    // A new source on the object: not playing on awake, not looping, the
    // asset's roll-off and distances, fully 3-D.
    QuarnEngine::AudioSource* CreateSource(QuarnEngine::GameObject* gameObject);
};
} // namespace Game
