// A channel's reverb send: the reverb unit of its system that it feeds, and
// its direct and room levels.
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <mutex>

namespace FMOD
{
using namespace kit;

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* properties)
{
    CHANNEL_BEGIN("Channel::setReverbProperties");
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    // The send goes into a reverb unit of this system, or nowhere.
    if (properties->ConnectionPoint != nullptr)
    {
        DspObject* unit = Of(properties->ConnectionPoint);
        if (std::find(system_->dsps.begin(), system_->dsps.end(), unit) == system_->dsps.end() ||
            unit->builtIn != DSP_TYPE_SFXREVERB)
            return ERR_INVALID_PARAM;
    }
    voice->reverb = *properties;
    voice->reverb.Direct = std::max(-10000, std::min(voice->reverb.Direct, 1000));
    voice->reverb.Room = std::max(-10000, std::min(voice->reverb.Room, 1000));
    return OK;
}

RESULT Channel::getReverbProperties(REVERB_CHANNELPROPERTIES* properties)
{
    CHANNEL_BEGIN("Channel::getReverbProperties");
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    *properties = voice->reverb;
    return OK;
}
} // namespace FMOD
