#pragma once

// The gyroscope feature flag: while clear, the motion manager's gyroscope
// and device-motion services stay off. Starts cleared.
bool IsGyroscopeFeatureEnabled();
void SetGyroscopeFeatureEnabled(bool enabled);
