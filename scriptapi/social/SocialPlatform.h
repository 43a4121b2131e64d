#pragma once
// The holder of the active social platform and the static social entry
// point that forwards to it. The game service is the only platform.
#include "scriptapi/social/GameCenterPlatform.h"
