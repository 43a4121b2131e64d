#pragma once

// 1 when a SubProgram with this platform string is not for the device of the
// given renderer type, else 0 (a missing string is never excluded).
int LumaformIsPlatformExcluded(int renderer, const char* platform);
