/*
 * Registers the natives of the device-facing classes by calling each class's own registration
 * function in turn.
 */
#include "scriptapi/device/DeviceBindings.h"

void RegisterDeviceApiInternalCalls()
{
    RegisterPlayerPrefsInternalCalls();
    RegisterSystemInfoInternalCalls();
    RegisterDeviceInternalCalls();
    RegisterLayerMaskInternalCalls();
    RegisterDisplayInternalCalls();
    RegisterScreenInternalCalls();
    RegisterLocalNotificationInternalCalls();
    RegisterNotificationServicesInternalCalls();
}
