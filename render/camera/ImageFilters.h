#pragma once
#include "core/memory/DynamicArray.h"

namespace Quarn
{
class Component;
}
class RenderTexture;

// Draws the processed image of `source` into `destination` for one effect.
typedef void (*ImageFilterCallback)(Quarn::Component* target, RenderTexture* source, RenderTexture* destination);

// One image effect: a component on the camera's game object and the call
// that runs it.
struct ImageFilter
{
    Quarn::Component* target = nullptr;
    ImageFilterCallback callback = nullptr;
    // The effect turns a high-dynamic-range image into a low-dynamic-range one.
    bool transformsToLDR = false;
    // The effect runs after the opaque geometry rather than after everything.
    bool afterOpaque = false;
};

// A camera's image effects: the chain run after opaque geometry and the chain
// run after everything, each in the order of the effects' components on
// their game object.
class ImageFilters
{
public:
    ImageFilters();

    // Inserts after the last effect of its chain whose component position is
    // not greater (equal positions keep the order of addition).
    void AddImageFilter(const ImageFilter& filter);
    // Removes every effect of both chains with that component and call.
    void RemoveImageFilter(Quarn::Component* target, ImageFilterCallback callback);
    bool HasImageFilters() const { return !m_AfterOpaque.empty() || !m_AfterEverything.empty(); }
    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }

    // Readies the intermediate targets of a frame. Without effects, and when
    // the scene is not drawn into a texture, there is nothing to ready.
    void Prepare(bool sceneInTexture, bool hdr, int antiAliasing);
    // The texture the scene is drawn into (null when there is none).
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    // The texture carrying the image from the opaque chain to the final one.
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }

private:
    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_AfterEverything;
    RenderTexture* m_FirstTarget;
    RenderTexture* m_SecondTarget;
};
