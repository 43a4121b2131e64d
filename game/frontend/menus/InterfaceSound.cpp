/*
 * Looks the audio singleton up on each call, so no pointer is kept here.
 */
#include "game/frontend/menus/InterfaceSound.h"
#include "game/services/GameAudioManager.h"

namespace Game
{
void PlayInterfaceSound(SoundAsset* sound)
{
    if (GameAudioManager* audio = GameAudioManager::get_Instance())
        audio->PlaySound(sound);
}
} // namespace Game
