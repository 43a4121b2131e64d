#pragma once
// Sound assets for the game's test fixtures: a clip of a chosen sample count
// (one second at that rate), made through the fixture so it is destroyed
// after the test, and a sound asset holding it.
#include "audio/AudioClip.h"
#include "tests/audio/ClipSoundData.h"
#include "game/services/SoundAsset.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scriptapi/engine/EngineClasses.h"

namespace gametest
{
template<class Base>
class SoundAssetTest : public Base
{
protected:
    QuarnEngine::AudioClip* NewClip(int32_t samples = 44100, const char* name = "clip")
    {
        AudioClip* clip = this->template Produce<AudioClip>();
        clip->m_Length = 1.0f;
        clip->m_Frequency = samples;
        clip->SetName(name);
        audiotest::GiveClipSoundData(*clip);
        return static_cast<QuarnEngine::AudioClip*>(GetOrCreateScriptingObject(clip));
    }
    static Game::SoundAsset* NewSound(QuarnEngine::AudioClip* clip)
    {
        auto* asset = QuarnEngine::ScriptableObject::CreateInstance<Game::SoundAsset>();
        asset->Clip = clip;
        return asset;
    }
};
} // namespace gametest
