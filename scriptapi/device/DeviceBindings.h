#pragma once
// The internal calls of the device-facing API classes: player preferences,
// system facts, the device generation, layer masks, displays and local
// notifications. Each class keeps its own list beside its natives.
#include "scriptapi/device/Device.h"
#include "scriptapi/device/Display.h"
#include "scriptapi/device/LayerMask.h"
#include "scriptapi/device/LocalNotification.h"
#include "scriptapi/device/NotificationServices.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/device/Screen.h"
#include "scriptapi/device/SystemInfo.h"

#define QUARN_DEVICE_API_INTERNAL_CALLS(X)                                                                             \
    QUARN_PLAYERPREFS_INTERNAL_CALLS(X)                                                                                \
    QUARN_SYSTEMINFO_INTERNAL_CALLS(X)                                                                                 \
    QUARN_DEVICE_INTERNAL_CALLS(X)                                                                                     \
    QUARN_LAYERMASK_INTERNAL_CALLS(X)                                                                                  \
    QUARN_DISPLAY_INTERNAL_CALLS(X)                                                                                    \
    QUARN_SCREEN_INTERNAL_CALLS(X)                                                                                     \
    QUARN_LOCALNOTIFICATION_INTERNAL_CALLS(X)                                                                          \
    QUARN_NOTIFICATIONSERVICES_INTERNAL_CALLS(X)

// Registers every native of the lists above.
void RegisterDeviceApiInternalCalls();
