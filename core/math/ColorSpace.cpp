#include "core/math/ColorSpace.h"
#include "files/PlayerSettings.h"

int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetEffectiveColorSpace() : -1;
}
