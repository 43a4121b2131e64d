#include "audio/SoundUserDataGeneric.h"
#include "core/utility/Hashing.h"
#include <cstring>

const char kSoundHandleInstanceUserDataString[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char kSoundChannelInstanceUserDataString[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

uint32_t SoundUserDataGeneric::TagOf(const char* typeString)
{
    return CRCDone(CRCFeed(CRCBegin(), typeString, std::strlen(typeString)));
}
