#pragma once
#include <cstdint>

// The OpenGL ES part of the capability record, filled by the OpenGL ES
// device's capability detection. Constructed all zero, except maxSamples 1.
// (Only the fields the device-independent code reads are here so far; the
// OpenGL ES back end adds the rest of its detection results.)
struct GraphicsCapsGLES
{
    int32_t deviceLevel = 0;        // the effective GfxDeviceLevel
    int32_t maxSamples = 1;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
    // Programs written for one OpenGL ES version may run at another level.
    bool hasES2Compatibility = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
};
