/*
 * Runs image effects in two chains, one after the opaque objects and one at the end of the frame,
 * and draws the full-screen blits they build on. Prepare takes two camera-sized targets before the
 * stages run; DoRender wraps a stage in the camera's command buffers, and RenderImageFilters
 * passes the picture from effect to effect. g_Chain tells GetTargetSurfaces which source and
 * destination are in use, so that a blit made inside an effect can reach the source's depth. The
 * final stage gives both targets back, so they last for one frame.
 */
#include "render/camera/ImageFilters.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryLabels.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/Component.h"
#include "scene/GameObject.h"
#include <algorithm>

using Quarn::Material;

namespace
{
// The running chain, saved and restored around every chain so that a chain
// run from inside an effect leaves the outer one as it was.
struct ChainState
{
    // Set just around an effect's target setup and callback, so other blits use the depth of their
    // own destination.
    bool useSourceDepth = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
ChainState g_Chain;
bool g_ReportedUnsupported = false;
// Made on first use by GetBlitCopyMaterial and shared by later copies.
Material* g_BlitCopyMaterial = nullptr;

const int kHideFlagsEngineObject = 61;

// The camera events of the command buffers around the two stages.
enum
{
    kEventBeforeImageEffectsOpaque = 12,
    kEventAfterImageEffectsOpaque = 13,
    kEventBeforeImageEffects = 18,
    kEventAfterImageEffects = 19,
};

// The component's position on its game object; -1 without a game object.
int ComponentPosition(const Quarn::Component* component)
{
    const Quarn::GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// Render textures of any size can be drawn into.
bool ImageFiltersSupported()
{
    return GetGraphicsCaps().npotRenderTextures > 0 && RenderTexture::IsEnabled();
}

// A camera-sized temporary of the chains.
RenderTexture* GetFilterTemp(int depthFormat, bool hdr, int antiAliasing)
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (buffers == nullptr)
        return nullptr;
    RenderTexture* texture = buffers->GetTempBuffer(
        -1, -1, depthFormat, hdr ? RenderTexture::kFormatDefaultHDR : RenderTexture::kFormatDefault, 0,
        RenderBufferManager::kRWDefault, antiAliasing);
    if (texture != nullptr)
    {
        texture->SetName("ImageEffects Temp");
        RenderTexture::CorrectVerticalTexelSize(texture, true);
    }
    return texture;
}

void GiveBack(RenderTexture* texture)
{
    // Null is accepted, so callers can pass an empty target slot without a test.
    if (texture != nullptr)
        if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
            buffers->ReleaseTempBuffer(texture);
}

const FastPropertyName& MainTexProperty()
{
    // The name is registered on the first call and kept for later blits.
    static FastPropertyName s_MainTex = []
    {
        FastPropertyName name;
        name.Init("_MainTex");
        return name;
    }();
    return s_MainTex;
}

// Binds the blit's destination (its surfaces as an effect's target).
void SetBlitTarget(RenderTexture* destination, int cubeFace, uint32_t flags)
{
    // When the destination cannot be created nothing is bound, and the previous target stays
    // active.
    RenderSurfaceHandle color, depth;
    if (!ImageFilters::GetTargetSurfaces(destination, color, depth))
        return;
    RenderTexture::SetActiveSurfaces(1, &color, depth, destination, 0, cubeFace, flags);
}

// The full-screen quad at depth 0.1, its texture coordinates scaled by
// (u, v) and flipped vertically when asked.
void DrawBlitQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipped, float u, float v)
{
    // A flip swaps the two v values and leaves the corners in place: with v = 0.75 the bottom edge
    // samples 0.75 and the top edge 0. Each texture coordinate must be issued before the vertex it
    // belongs to.
    const float bottom = flipped ? v : 0.0f;
    const float top = flipped ? 0.0f : v;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}
} // namespace

ImageFilters::ImageFilters()
    : m_AfterOpaque(kMemDynamicArray)
    , m_AfterEverything(kMemDynamicArray)
    , m_FirstTarget(nullptr)
    , m_SecondTarget(nullptr)
    , m_FinalTarget(nullptr)
{
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Keeps each chain in component order by walking back from the end. With positions 0, 2 and 5,
    // a filter at 3 steps past 5 and lands before it. Equal positions keep the order in which they
    // were added. The position is read here and the chain is not sorted again later.
    dynamic_array<ImageFilter>& chain = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    const int position = ComponentPosition(filter.target);
    auto it = chain.end();
    while (it != chain.begin() && ComponentPosition((it - 1)->target) > position)
        --it;
    chain.insert(it, filter);
}

void ImageFilters::RemoveImageFilter(Quarn::Component* target, ImageFilterCallback callback)
{
    // Both chains are searched, so the caller need not know the stage, and each matching entry
    // goes. erase returns the next entry, which is why the iterator advances only when nothing was
    // removed.
    for (dynamic_array<ImageFilter>* chain : {&m_AfterOpaque, &m_AfterEverything})
    {
        for (auto it = chain->begin(); it != chain->end();)
        {
            if (it->target == target && it->callback == callback)
                it = chain->erase(it);
            else
                ++it;
        }
    }
}

RenderTexture* ImageFilters::GetCurrentTarget(bool sceneInTexture, bool preferFirst) const
{
    // With preferFirst false this picks the texture that the final stage reads when it does not
    // grab. The second target is chosen when opaque effects exist and something later, a final
    // effect or the scene copy, still needs their result.
    if (m_AfterOpaque.empty() || (m_AfterEverything.empty() && !sceneInTexture) || (preferFirst && !sceneInTexture))
        return m_FirstTarget;
    return m_SecondTarget;
}

void ImageFilters::Prepare(bool sceneInTexture, bool hdr, int antiAliasing)
{
    // Without effects the targets are still needed when the scene itself is drawn into a texture.
    if (!HasImageFilters() && !sceneInTexture)
        return;
    if (!ImageFiltersSupported())
    {
        // The flag limits the message to one report, as this path would otherwise log on each
        // call.
        if (!g_ReportedUnsupported)
        {
            g_ReportedUnsupported = true;
            ReportError(LogModeError, __LINE__,
                        "can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // Targets of a frame whose final stage did not run go back first, so
    // that no frame leaves its textures taken.
    GiveBack(m_FirstTarget);
    GiveBack(m_SecondTarget);
    m_FirstTarget = m_SecondTarget = nullptr;
    bool opaqueConvertsToLDR = false;
    // One converting effect is enough: what the opaque chain leaves in the second target is then
    // LDR, so that target needs no HDR format.
    for (const ImageFilter& filter : m_AfterOpaque)
        opaqueConvertsToLDR = opaqueConvertsToLDR || filter.transformsToLDR;
    // The first target owns the depth buffer. The second has none and relies on the first one's
    // depth being bound with it, which is why both get the same antiAliasing value.
    m_FirstTarget = GetFilterTemp(RenderTexture::kDepth24, hdr, antiAliasing);
    m_SecondTarget = GetFilterTemp(RenderTexture::kDepthNone, hdr && !opaqueConvertsToLDR, antiAliasing);
}

bool ImageFilters::GetTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    GfxDevice& device = GetGfxDevice();
    // Null stands for the back buffer, which needs no creation.
    if (texture == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    if (!texture->Create())
        return false;
    RenderTexture* source = g_Chain.source;
    // Pairs the destination's colour with the source's depth, so that an effect can test against
    // the depth of the scene. The sizes must match, since the two surfaces are bound together;
    // otherwise the texture's own depth is used.
    if (g_Chain.useSourceDepth && texture == g_Chain.destination && source != nullptr &&
        texture->GetDataWidth() == source->GetDataWidth() && texture->GetDataHeight() == source->GetDataHeight() &&
        source->Create())
    {
        color = texture->GetColorSurfaceHandle();
        depth = source->GetDepthSurfaceHandle();
        return true;
    }
    color = texture->GetColorSurfaceHandle();
    depth = texture->GetDepthSurfaceHandle();
    return true;
}

void ImageFilters::ReleaseUnlessTarget(RenderTexture* texture)
{
    // The two targets outlive a stage and are given back by the final stage or by the next
    // Prepare. Releasing one here as well would return it twice.
    if (texture != nullptr && texture != m_FirstTarget && texture != m_SecondTarget)
        GiveBack(texture);
}

void ImageFilters::DoRender(RenderTexture* destination, Stage stage, bool sceneInTexture, bool grabFirst, bool hdr)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The camera's command buffers of the stage run before and after it.
    if (camera != nullptr)
        ExecuteCommandBuffersForEvent(camera->GetCommandBuffers(),
                                      stage == kStageOpaque ? kEventBeforeImageEffectsOpaque : kEventBeforeImageEffects,
                                      GetGlobalShaderProperties());
    const bool effects = HasImageFilters();
    if (effects && grabFirst)
    {
        // An opaque stage without opaque effects has nothing to read, so it grabs nothing. The
        // final stage reads the first target after a grab.
        RenderTexture* grab = stage == kStageOpaque ? (m_AfterOpaque.empty() ? nullptr : m_FirstTarget) : m_FirstTarget;
        if (grab != nullptr && camera != nullptr)
        {
            GetGfxDevice().ClearActiveSurfaceFlags();
            const RenderViewport rect = RectfToViewport(camera->GetScreenViewportRect());
            // Limited to the texture's size: a viewport 1920 wide and a texture 1280 wide copy
            // 1280 columns.
            RenderTexture::GrabPixels(grab, rect.x, rect.y, std::min(rect.width, grab->GetDataWidth()),
                                      std::min(rect.height, grab->GetDataHeight()));
            RenderTexture::CorrectVerticalTexelSize(grab, false);
        }
    }
    RenderImageFilters(destination, stage, sceneInTexture, effects && grabFirst, hdr);
    // Later drawing of the camera has to land in the texture that the final stage will read. After
    // a grab the camera keeps the target it had.
    if (stage == kStageOpaque && !grabFirst && camera != nullptr)
        camera->SetCurrentTargetTexture(GetCurrentTarget(sceneInTexture, false));
    if (camera != nullptr)
        ExecuteCommandBuffersForEvent(camera->GetCommandBuffers(),
                                      stage == kStageOpaque ? kEventAfterImageEffectsOpaque : kEventAfterImageEffects,
                                      GetGlobalShaderProperties());
}

void ImageFilters::RenderImageFilters(RenderTexture* destination, Stage stage, bool sceneInTexture, bool grabFirst,
                                      bool hdr)
{
    if (!ImageFiltersSupported())
        return;
    GfxDevice& device = GetGfxDevice();
    // Stays the answer if the stage neither runs an effect nor copies the scene.
    m_FinalTarget = device.GetActiveRenderTexture();

    RenderTexture* source;
    RenderTexture* stageDestination;
    if (stage == kStageOpaque)
    {
        // The second target carries the result on when a later stage needs it; otherwise the
        // effects write straight to the caller's destination.
        source = m_FirstTarget;
        stageDestination =
            ((!m_AfterEverything.empty() && !grabFirst) || sceneInTexture) ? m_SecondTarget : destination;
    }
    else
    {
        // Without a grab this mirrors the opaque stage's choice: what that stage wrote to the
        // second target is read from there. With a grab the picture was just copied into the first
        // target. The two conditions must be changed together.
        source = !m_AfterOpaque.empty() && (!m_AfterEverything.empty() || sceneInTexture) && !grabFirst
                     ? m_SecondTarget
                     : m_FirstTarget;
        stageDestination = destination;
    }

    // The saved state is put back on the last line. A return added in between would leave an outer
    // chain with this chain's source and destination.
    const ChainState saved = g_Chain;
    g_Chain.useSourceDepth = false;
    g_Chain.source = source;
    g_Chain.destination = stageDestination;

    // A copy: an effect may add or remove effects while it runs.
    dynamic_array<ImageFilter> filters(kMemTempAlloc);
    filters = stage == kStageOpaque ? m_AfterOpaque : m_AfterEverything;
    // Read before the walk, so that effects can be compared with it even after the source has been
    // given back.
    const RenderSurfaceHandle sourceDepth = source != nullptr ? source->GetDepthSurfaceHandle() : RenderSurfaceHandle();
    // Temporaries the walk took and still holds.
    dynamic_array<RenderTexture*> taken(kMemTempAlloc);
    // Gives a texture back at once; the target slot that held it holds the
    // replacement.
    const auto giveBack = [&](RenderTexture* texture, RenderTexture* replacement)
    {
        if (texture == m_FirstTarget)
            m_FirstTarget = replacement;
        else if (texture == m_SecondTarget)
            m_SecondTarget = replacement;
        auto it = std::find(taken.begin(), taken.end(), texture);
        if (it != taken.end())
            taken.erase(it);
        GiveBack(texture);
    };

    // current is the picture read next and spare a texture free to be written. Four plain effects
    // go source to T1, T1 to T2, T2 to T1 and T1 to the destination, so two temporaries serve a
    // longer chain too.
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    bool chainHDR = hdr;
    const size_t count = filters.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target;
        if (i == count - 1)
            target = stageDestination;
        else
        {
            // From this effect on, the intermediate textures are LDR. If the third of four effects
            // converts, T1 is the HDR spare and is replaced by an LDR texture; the effect reads T2
            // and writes the new one. The last effect does not get here, as its target is fixed.
            if (filter.transformsToLDR && chainHDR)
            {
                RenderTexture* ldr = GetFilterTemp(RenderTexture::kDepthNone, false, 1);
                if (ldr != nullptr)
                    taken.push_back(ldr);
                if (spare != nullptr)
                    giveBack(spare, ldr);
                spare = ldr;
                chainHDR = false;
            }
            if (spare == nullptr)
            {
                spare = GetFilterTemp(RenderTexture::kDepthNone, chainHDR, 1);
                if (spare != nullptr)
                    taken.push_back(spare);
            }
            target = spare;
        }

        g_Chain.useSourceDepth = true;
        RenderSurfaceHandle color, depth;
        if (GetTargetSurfaces(target, color, depth))
        {
            // An effect is expected to write the whole target, so the old colour need not be
            // loaded. The back buffer is left out.
            if (color.IsValid() && color != device.GetBackBufferColorSurface())
                device.DiscardContents(color);
            if (depth.IsValid())
            {
                // A depth surface shared with the source or the back buffer must keep its
                // contents, so its flags are cleared instead of its contents being discarded.
                if (depth == sourceDepth || depth == device.GetBackBufferDepthSurface())
                    device.ClearSurfaceFlags(depth);
                else
                    device.DiscardContents(depth);
            }
            filter.callback(filter.target, current, target);
        }
        g_Chain.useSourceDepth = false;

        // After the switch to LDR the input goes back at once and does not become the spare, so no
        // later effect writes into an HDR texture. If the input was one of the two targets,
        // giveBack empties its slot, and the release at the end of the final stage passes over it.
        if (filter.transformsToLDR && hdr && current != nullptr && !chainHDR)
        {
            giveBack(current, nullptr);
            spare = nullptr;
        }
        else
        {
            // The stage's source and the two targets are not written by the
            // chain's later effects: only its own temporaries ping-pong.
            const bool own = current != nullptr && current != source && current != m_FirstTarget &&
                             current != m_SecondTarget && current != stageDestination;
            spare = own ? current : nullptr;
        }
        if (spare != nullptr)
            RenderTexture::CorrectVerticalTexelSize(spare, true);
        current = target;
    }

    bool copied = false;
    // With no final effect to write the destination, the scene would stay in its texture, so it is
    // copied here.
    if (stage == kStageFinal && sceneInTexture && m_AfterEverything.empty())
    {
        BlitOrGrab(source, destination);
        copied = true;
    }

    if (g_Chain.source != nullptr && g_Chain.destination != nullptr)
    {
        RenderTexture* chainSource = g_Chain.source;
        const RenderSurfaceHandle depth = chainSource->GetDepthSurfaceHandle();
        const RenderSurfaceHandle bound = device.GetActiveRenderDepthSurface();
        const RenderSurfaceHandle boundColor = device.GetActiveRenderColorSurface(0);
        // Keeps the bound colour surface but attaches the source's depth, so that drawing after
        // the chain can go on testing against the scene. This needs equal sample counts and sizes.
        if (depth.IsValid() && depth != bound && boundColor.IsValid() && depth.object != nullptr &&
            boundColor.object != nullptr && depth.object->samples == boundColor.object->samples &&
            depth.object->width == boundColor.object->width && depth.object->height == boundColor.object->height)
            RenderTexture::SetActiveSurfaces(1, &boundColor, depth, g_Chain.destination, 0, -1, 0);
    }

    if (count > 0 || copied)
        m_FinalTarget = destination;

    // Frees what the walk still holds. A temporary that took over a target slot is left for the
    // slot's own release.
    for (RenderTexture* texture : taken)
        ReleaseUnlessTarget(texture);

    if (stage == kStageFinal)
    {
        // The second target goes back to the pool just below, so it must not stay recorded as the
        // final target.
        if (m_FinalTarget == m_SecondTarget)
            m_FinalTarget = nullptr;
        GiveBack(m_FirstTarget);
        GiveBack(m_SecondTarget);
        m_FirstTarget = nullptr;
        m_SecondTarget = nullptr;
    }
    g_Chain = saved;
}

void BlitOrGrab(RenderTexture* source, RenderTexture* destination)
{
    // A null source with a texture destination means reading what is on the screen, which is
    // grabbed and not drawn with a material.
    if (source != nullptr || destination == nullptr)
    {
        if (Material* material = GetBlitCopyMaterial())
            Graphics::Blit(source, destination, material, -1, true, -1);
        return;
    }
    // The whole destination is the fallback; a current camera narrows the grab to its own
    // rectangle.
    Rectf rect(0.0f, 0.0f, float(destination->GetDataWidth()), float(destination->GetDataHeight()));
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
            rect = camera->GetRenderRectangle();
    const RenderViewport pixels = RectfToViewport(rect);
    RenderTexture::GrabPixels(destination, pixels.x, pixels.y, pixels.width, pixels.height);
}

Material* GetBlitCopyMaterial()
{
    if (g_BlitCopyMaterial != nullptr)
        return g_BlitCopyMaterial;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    // A failed lookup is not remembered, so a later call can succeed once the shader is there.
    if (shader == nullptr)
    {
        ReportError(LogModeError, __LINE__, "Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    g_BlitCopyMaterial = Material::CreateMaterial(shader, kHideFlagsEngineObject);
    return g_BlitCopyMaterial;
}

// Drops the pointer without destroying the material; the next copy creates a new one.
void ForgetBlitCopyMaterial() { g_BlitCopyMaterial = nullptr; }

namespace Graphics
{
void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setTarget, int cubeFace)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* previous = RenderTexture::GetActive();
    const bool previousMultisampled = previous != nullptr && previous->GetAntiAliasing() > 1;
    // A multisampled active target forces the bind even when the caller did not ask for one. The
    // bind comes before the material test, so a null material still switches the target.
    if (previousMultisampled || setTarget)
        SetBlitTarget(destination, cubeFace, previousMultisampled ? RenderTexture::kFlagPassThrough : 0);
    if (material == nullptr)
        return;

    const int passCount = material->GetPassCount();
    // -1 stands for each pass in turn. With three passes, 0 to 2 are valid and 3 is reported. The
    // material has not been changed at this point, so nothing needs restoring.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ReportError(LogModeError, __LINE__, "Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                    material->GetName(), passCount);
        return;
    }

    // The material's own main texture is given back after the blit.
    const FastPropertyName& mainTex = MainTexProperty();
    Texture* previousMainTex = nullptr;
    bool setMainTex = false;
    bool flipped = false;
    float u = 1.0f, v = 1.0f;
    if (source != nullptr)
    {
        // Without a main texture property the source is not bound, but its flip and scale still
        // shape the quad.
        if (material->HasProperty(mainTex))
        {
            previousMainTex = material->GetTexture(mainTex);
            material->SetTexture(mainTex, source);
            setMainTex = true;
        }
        // A negative texel height marks an image stored upside down.
        flipped = source->GetTexelSizeY() < 0.0f;
        // The image may fill just part of its device texture: 600 by 400 in 1024 by 512 gives u =
        // 0.586 and v = 0.781, which keeps the padding out of the picture.
        if (source->IsImagePaddedInDeviceTexture() && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            u = float(source->GetDataWidth()) / float(source->GetGLWidth());
            v = float(source->GetDataHeight()) / float(source->GetGLHeight());
        }
    }

    {
        DeviceMVPMatricesState savedMatrices(device);
        // The quad's depth of 0.1 lies within the range of -1 to 100 given here.
        LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
        Shader* shader = material->GetShader();
        const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        GlobalShaderProperties& properties = GetGlobalShaderProperties();
        // Pass 1 gives the range 1 to 2, a single draw; -1 gives 0 to passCount.
        const int first = pass == -1 ? 0 : pass;
        const int last = pass == -1 ? passCount : pass + 1;
        for (int i = first; i < last; ++i)
        {
            // SetPass comes before the draw because the quad is begun with the channels it returns
            // for that pass.
            const ChannelAssigns* channels = material->SetPass(i, properties, subShader);
            DrawBlitQuad(device, channels, flipped, u, v);
        }
    }
    // Tests the flag and not the pointer, since the material's earlier texture may have been null
    // and has to be put back as null.
    if (setMainTex)
        material->SetTexture(mainTex, previousMainTex);
}
} // namespace Graphics
