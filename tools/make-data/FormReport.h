#pragma once
// The content's report of the player's forms and sounds (see FormReport.cpp).
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Content
{
struct FormReport : QuarnEngine::MonoBehaviour
{
    // The form id last reported; null before the first player.
    mrt::String* lastForm;
    // The player's sound source as last seen: its clip, play position and
    // whether it played.
    QuarnEngine::AudioSource* lastSource;
    QuarnEngine::AudioClip* lastClip;
    int32_t lastSample;
    bool lastPlaying;

    void Update();
};

// The content's report of the sounds an object's own source starts (an
// effect's, a sprite's): "Report: sound "<clip>" at T s".
struct SoundReport : QuarnEngine::MonoBehaviour
{
    QuarnEngine::AudioSource* lastSource;
    QuarnEngine::AudioClip* lastClip;
    int32_t lastSample;
    bool lastPlaying;

    void OnEnable();
    void Update();
};
} // namespace Content
