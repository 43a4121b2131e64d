#pragma once
#include "core/math/Vector4.h"
#include "platform/enlighten/EnlightenUpdateManager.h"

class Light;

// Lights as the GI kit takes them. The caller prepares the record (type -1,
// enabled byte 1, everything else zero) and ConvertToInputLight fills it:
// kit type, world position, forward direction, the colour in linear space
// scaled by intensity and bounce intensity, range, spot cones and the shared
// falloff table that matches the engine's own light attenuation.

// False for a light of another type than spot, directional or point (type
// -1 written), and for a light whose bounce intensity is 0 (only the type
// written): such lights stay out of the kit.
bool ConvertToInputLight(const Light& light, Enlighten::InputLight& record);

// Spot and directional lights: local +z turned by the world rotation, w = 0;
// point lights: zero.
Vector4f GetLightDirection(const Light& light);

// The process's one falloff table, made on first use and never freed: the
// kit's defaults with its two leading words zeroed and its first 13 values
// the engine's attenuation at the kit's sample distances.
const Enlighten::LightFalloffTable* GetGIFalloffTable();
