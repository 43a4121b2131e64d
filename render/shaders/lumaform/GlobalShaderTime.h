#pragma once

// Writes the time values ("_Time", "_SinTime", "_CosTime", "_PiTime",
// "quarn_DeltaTime") and the colour-space constants into the current
// device's built-in vectors. A time of 0 or more is used as it is; a
// negative time takes the time manager's current time.
void UpdateGlobalShaderTimeProperties(float time);
