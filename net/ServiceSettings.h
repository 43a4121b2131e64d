#pragma once
// The endpoints and fixed texts of the engine maker's web services, from the
// "services" section of the device profile. Start-up reads them once; until
// then (and without a host) every one is empty, so nothing is sent.
#include "platform/ios/DeviceProfile.h"

// Reads the settings from the running host's device profile.
void LoadServiceSettings();
const ios::ServiceSettings& GetServiceSettings();
