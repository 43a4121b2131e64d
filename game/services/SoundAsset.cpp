/*
 * Turns a SoundAsset into a playable clip and an AudioSourceSettings asset into a configured audio
 * source. Both classes are then registered with the runtime, which gives their fields the names
 * used in stored data.
 */
#include "game/services/SoundAsset.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

QE::AudioClip* SoundAsset::ClipOf(SoundAsset* asset)
{
    // The engine's object test also treats a destroyed asset as missing. The result can still be
    // null when the asset has no clip.
    return QE::Object::op_Implicit(asset) ? asset->Clip : nullptr;
}

void AudioSourceSettings::Constructor()
{
    ScriptableObject::Constructor();
    // Kept as a plain integer and cast back to the enum in CreateSource.
    RolloffMode = static_cast<int32_t>(QE::AudioRolloffMode::Linear);
    MinDistance = 20.0f;
    MaxDistance = 100.0f;
}

QE::AudioSource* AudioSourceSettings::CreateSource(QE::GameObject* gameObject)
{
    if (gameObject == nullptr)
        mrt::RaiseNullReference();
    // Each call adds another component; a source already on the object is not reused.
    QE::AudioSource* source = gameObject->AddComponent<QE::AudioSource>();
    if (source == nullptr)
        mrt::RaiseNullReference();
    source->set_playOnAwake(false);
    source->set_loop(false);
    source->set_rolloffMode(static_cast<QE::AudioRolloffMode>(RolloffMode));
    source->set_minDistance(MinDistance);
    source->set_maxDistance(MaxDistance);
    source->set_spatialBlend(1.0f);
    return source;
}

MRT_CLASS(SoundAsset, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "SoundAsset")
{
    c.Field("Clip", &SoundAsset::Clip);
}

MRT_CLASS(AudioSourceSettings, QuarnEngine::ScriptableObject, GameLiterals::kImage, "", "AudioSourceSettings")
{
    c.Field("RolloffMode", &AudioSourceSettings::RolloffMode);
    c.Field("MinDistance", &AudioSourceSettings::MinDistance);
    c.Field("MaxDistance", &AudioSourceSettings::MaxDistance);
    c.Method<&AudioSourceSettings::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&AudioSourceSettings::CreateSource>("CreateSource");
}
} // namespace Game
