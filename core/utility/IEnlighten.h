#pragma once
#include "core/math/Color.h"

class Renderer;

// The real-time global-illumination module's interface (GetIEnlighten; null
// while the module is absent).
class IEnlighten
{
public:
    virtual ~IEnlighten() {}
    // Takes a renderer's new emission colour into the real-time global
    // illumination; false when the renderer is not part of it.
    virtual bool SetEmissive(Renderer* renderer, const ColorRGBAf& color) = 0;
    // Asks for the albedo of the renderer's system to be rendered again.
    virtual bool RequestAlbedoUpdate(int rendererInstanceID) = 0;
};
