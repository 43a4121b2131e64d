#pragma once
#include "core/memory/DynamicArray.h"
#include "gfx/device/GfxDeviceTypes.h"

namespace Quarn
{
class Component;
class Material;
}
class RenderTexture;
class Texture;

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
// their game object; the two camera-sized intermediate textures that carry
// the image between the scene and the chains, and the temporaries that carry
// it between effects.
class ImageFilters
{
public:
    enum Stage { kStageOpaque = 0, kStageFinal = 1 };

    ImageFilters();

    // Inserts after the last effect of its chain whose component position is
    // not greater (equal positions keep the order of addition).
    void AddImageFilter(const ImageFilter& filter);
    // Removes every effect of both chains with that component and call.
    void RemoveImageFilter(Quarn::Component* target, ImageFilterCallback callback);
    bool HasImageFilters() const { return !m_AfterOpaque.empty() || !m_AfterEverything.empty(); }
    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }

    // Takes the intermediate textures of a frame when there are effects or
    // the scene is drawn into a texture: the first with a depth buffer, the
    // second without (HDR unless an opaque-stage effect converts to LDR).
    // Targets still held from a frame whose final stage did not run go back
    // first. Without render textures of any size the unsupported message is
    // reported once per run and there are no targets.
    void Prepare(bool sceneInTexture, bool hdr, int antiAliasing);
    // Runs one stage's effects into `destination` (null: the back buffer).
    // With grabFirst the camera drew into the back buffer, which is copied
    // into the first target before the effects read it.
    void DoRender(RenderTexture* destination, Stage stage, bool sceneInTexture, bool grabFirst, bool hdr);
    // The texture the scene is drawn into (null when there is none).
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    // The texture carrying the image from the opaque chain to the final one.
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }
    // The texture the last chain wrote into.
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }
    // The first target when there is no opaque stage, when the scene is not
    // in a texture and there is no final stage, or when preferFirst is set
    // and the scene is not in a texture; else the second target.
    RenderTexture* GetCurrentTarget(bool sceneInTexture, bool preferFirst) const;

    // The destination's colour surface and its depth surface (the back
    // buffer's for null), made first; while an effect runs into the chain's
    // destination of the chain source's size, the chain source's depth
    // surface. False when the texture cannot be made.
    static bool GetTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);

private:
    void RenderImageFilters(RenderTexture* destination, Stage stage, bool sceneInTexture, bool grabFirst, bool hdr);
    // Gives a temporary back unless it is one of the two targets.
    void ReleaseUnlessTarget(RenderTexture* texture);

    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_AfterEverything;
    RenderTexture* m_FirstTarget;
    RenderTexture* m_SecondTarget;
    RenderTexture* m_FinalTarget;
};

// Copies `source` into `destination` through the copy material, or, without
// a source, copies the current target's camera rectangle into `destination`.
void BlitOrGrab(RenderTexture* source, RenderTexture* destination);
// The material of "Hidden/BlitCopy", made on first use (hide flags 61);
// without the shader the error "Unable to use Blit. Shader is not yet
// initialized!" and null, tried again on the next call.
Quarn::Material* GetBlitCopyMaterial();
// Drops the cached copy material (engine clean-up destroys it).
void ForgetBlitCopyMaterial();

namespace Graphics
{
// Draws a full-screen quad from `source` through the material's pass (-1:
// every pass in order) into `destination` (null: the back buffer), bound
// first when setTarget is set or a multisampled texture is active. The
// material's "_MainTex" is the source for the time of the blit and what it
// was afterwards. An upside-down source (negative texel height) is drawn
// flipped; an image padded inside a larger device texture is sampled in its
// part only.
void Blit(Texture* source, RenderTexture* destination, Quarn::Material* material, int pass, bool setTarget,
          int cubeFace);
} // namespace Graphics
