#pragma once
// Blits in which at least one surface has float or half-float channels.
#include "render/textures/blit/BlitSurface.h"

namespace blit
{
// Converts channel by channel between float, half and integer layouts.
// Scaling involving float data is bilinear and works only in a 128-bit float
// layout; other scaling requests are refused with an error report and leave
// dst unchanged.
void BlitFloatSurfaces(const BlitSurface& dst, const BlitSurface& src, BlitMode mode);

// Integer source, float or half destination, no scaling (shared region).
void ConvertIntegerToFloatSurface(const BlitSurface& dst, const BlitSurface& src);
// Float or half source, integer destination, no scaling (shared region).
void ConvertFloatToIntegerSurface(const BlitSurface& dst, const BlitSurface& src);
// Float or half to float or half, channels matched by name (shared region).
void ConvertFloatChannels(const BlitSurface& dst, const BlitSurface& src);
// Bilinear scaling between two surfaces of one 128-bit float layout; false
// (with an error report) for any other pair.
bool BilinearBlitFloat(const BlitSurface& dst, const BlitSurface& src);
// Reports why half layouts cannot be scaled.
void RefuseHalfBilinear(const BlitSurface& dst, const BlitSurface& src);
} // namespace blit
