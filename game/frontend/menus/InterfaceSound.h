#pragma once
// The one way interface widgets play a sound: once, through the game's audio
// singleton, which plays nothing for a missing sound or while sound is off.
// Without an audio singleton (scenes that have none) nothing is played.
namespace Game
{
struct SoundAsset;
void PlayInterfaceSound(SoundAsset* sound);
} // namespace Game
