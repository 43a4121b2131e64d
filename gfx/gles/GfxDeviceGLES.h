#pragma once

class GfxDevice;

// Creates the OpenGL ES device at the requested level (5: the best level of
// the API the shell chose), or null.
GfxDevice* CreateGfxDeviceGLES(int requestedLevel);
