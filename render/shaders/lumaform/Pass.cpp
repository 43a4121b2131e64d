/*
 * Decides whether the device can run a pass, then either sets the pass up for drawing or copies
 * the screen into a texture. IsSupported builds the texture combiners from the stored stages, and
 * ApplyPass later sets them if no fragment program is active, so the stages belong before the
 * check. Grab passes share one static record of their textures, which spans pass objects and lasts
 * until ReleaseGrabPassTextures or ForgetGrabPassTextures empties it.
 */
#include "render/shaders/lumaform/Pass.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include <algorithm>
#include <cstring>

namespace Lumaform
{
namespace
{
// Vertex inputs and channels of fixed-function drawing.
enum { kInputPosition = 0, kInputColor = 1, kInputNormal = 2, kInputTexCoord = 3, kInputTexCoord0 = 4 };
// Bind takes a channel as source and an input as target, and the two numberings differ: the normal
// is channel 1 but input 2, the color is channel 2 but input 1.
enum { kChannelVertex = 0, kChannelNormal = 1, kChannelColor = 2, kChannelTexCoord0 = 3 };

}  // namespace

// The count starts at 1 for the creator, who gives that reference up with Release. The combiners
// stay invalid until IsSupported builds them.
Pass::Pass(int type)
    : m_LightMode(kPassAlways)
    , m_GpuProgramID(-1)
    , m_Type(type)
    , m_TextureStages(LabelledAllocator<ParsedTextureStage>(kMemShader))
    , m_RefCount(1)
    , m_SoftVegetation(false)
    , m_Tags(MakeParsedTagMap())
{
}

Pass::~Pass()
{
    if (m_Combiners.IsValid())
        GetUncheckedGfxDevice().DeleteTextureCombiners(m_Combiners);
}

namespace
{
// A named grab done in the current camera render.
struct NamedGrab
{
    FastPropertyName name;
    // Null if no temporary buffer was available. The texture belongs to the pool, so it is given
    // back and not deleted.
    RenderTexture* texture;
};

struct GrabState
{
    FastPropertyName grabTexture;
    // At most one is held: a further unnamed grab releases it before taking another.
    RenderTexture* unnamed = nullptr;
    dynamic_array<NamedGrab> named{kMemShader};
    GrabState() { grabTexture.Init("_GrabTexture"); }
};

GrabState& GetGrabState()
{
    static GrabState s_State;
    return s_State;
}

// Copies the camera's render rectangle of the current target into the
// texture.
void CopyScreenInto(RenderTexture* texture, const Camera& camera)
{
    const RenderViewport rect = RectfToViewport(camera.GetRenderRectangle());
    RenderTexture::GrabPixels(texture, rect.x, rect.y, rect.width, rect.height);
    RenderTexture::CorrectVerticalTexelSize(texture, false);
}
}  // namespace

// An unnamed grab copies the screen on each call. A named one is copied once and then only bound
// again until the record is emptied, so of two passes that grab the same name, the second doesn't
// see what was drawn in between.
void Pass::Grab()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (camera == nullptr || buffers == nullptr)
        return;

    int width, height;
    // The texture takes the full size of the active target. Without one, the viewport size is
    // rounded to the nearest pixel: a width of 1279.6 gives 1280.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetDataWidth();
        height = active->GetDataHeight();
    }
    else
    {
        const Rectf rect = camera->GetScreenViewportRect();
        width = int(rect.width + 0.5f);
        height = int(rect.height + 0.5f);
    }
    const auto takeTexture = [&]()
    {
        RenderTexture* texture =
            buffers->GetTempBuffer(width, height, RenderTexture::kDepth24,
                                   camera->GetHDR() ? RenderTexture::kFormatDefaultHDR : RenderTexture::kFormatDefault,
                                   0, RenderBufferManager::kRWDefault, 1);
        if (texture != nullptr)
            texture->SetName("GrabPass Temp");
        return texture;
    };

    GrabState& state = GetGrabState();
    RenderTexture* texture = nullptr;
    FastPropertyName bindName = m_GrabTextureName;
    if (m_GrabTextureName.index == -1)
    {
        buffers->ReleaseTempBuffer(state.unnamed);
        state.unnamed = texture = takeTexture();
        bindName = state.grabTexture;
        if (texture != nullptr)
            CopyScreenInto(texture, *camera);
    }
    else
    {
        NamedGrab* entry = nullptr;
        for (NamedGrab& grab : state.named)
            if (grab.name == m_GrabTextureName)
            {
                entry = &grab;
                break;
            }
        if (entry != nullptr && entry->texture != nullptr)
            texture = entry->texture;
        else
        {
            // A name whose earlier grab got no texture tries again, and its
            // new texture is filled like any first grab of the name.
            texture = takeTexture();
            if (entry != nullptr)
                entry->texture = texture;
            else
                state.named.push_back(NamedGrab{m_GrabTextureName, texture});
            if (texture != nullptr)
                CopyScreenInto(texture, *camera);
        }
    }
    // With no texture the global property keeps its earlier value.
    if (texture == nullptr)
        return;
    texture->SetFilterMode(1);
    RenderTexture::SetGlobalProperty(texture, bindName);
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        QuarnDelete(this, kMemShader);
}

// Combiners that IsSupported has already built are not rebuilt here, so new stages have to arrive
// before that check.
void Pass::SetTextureStages(const ParsedTextureStage* stages, int count)
{
    m_TextureStages.assign(stages, stages + count);
}

void Pass::ComputeLightMode()
{
    ParsedTagMap::const_iterator lightMode = m_Tags.find(kShaderTagLightMode);
    // Without the tag the lighting flag decides, so m_State must be filled in before this call.
    if (lightMode == m_Tags.end())
        m_LightMode = m_State.lighting ? kPassVertex : kPassAlways;
    else
    {
        const std::string value = ShaderTagIDToName(lightMode->second);
        const int mode = FindPassLightMode(value.c_str());
        if (mode < 0)
            ReportError(LogModeError, __LINE__, "Invalid lightMode: %s", value.c_str());
        m_LightMode = mode < 0 ? kPassAlways : PassLightMode(mode);
    }

    ParsedTagMap::const_iterator options = m_Tags.find(kShaderTagRequireOptions);
    if (options != m_Tags.end())
    {
        std::string value = ShaderTagIDToName(options->second);
        // Only a to z are raised, independent of the locale: SoftVegetation matches, also as part
        // of a longer value.
        for (char& c : value)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        if (value.find("SOFTVEGETATION") != std::string::npos)
            m_SoftVegetation = true;
    }
}

bool Pass::IsSupported(const PropertySheet* sheet)
{
    if (m_Type == kPlaceholder)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A grab pass uses no programs, blending or combiners, so the checks below don't concern it.
    if (m_Type == kGrab)
        return caps.maxMRTs >= 1 && caps.hasRenderTextures;

    const char* shaderName = CurrentShaderName.c_str();
    if (!caps.hasFixedFunction &&
        (m_State.GetProgram(kShaderVertex) == nullptr || m_State.GetProgram(kShaderFragment) == nullptr))
    {
        PrintShaderUnsupported("Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n",
                               shaderName, m_Name.c_str());
        return false;
    }
    if (!m_State.IsBlendSupported())
        return false;
    if (int(m_TextureStages.size()) > kMaxTextureStages)
    {
        PrintShaderUnsupported("Unsupported: '%s' - Too many SetTexture combiners used (maximum is %d)\n", shaderName,
                               int(kMaxTextureStages));
        return false;
    }
    // Later checks reuse the combiners of the first success, whatever sheet they are given.
    if (m_Combiners.IsValid())
        return true;

    bool usesVertexColorOrLighting = m_State.lighting || m_State.GetProgram(kShaderVertex) != nullptr ||
                                     m_Channels.GetSourceForTarget(kInputColor) != ChannelAssigns::kUnbound ||
                                     m_State.colorMaterialMode != 0;
    m_Combiners = GetGfxDevice().CreateTextureCombiners(int(m_TextureStages.size()), m_TextureStages.data(), sheet,
                                                        usesVertexColorOrLighting, m_State.separateSpecular);
    if (!m_Combiners.IsValid())
    {
        PrintShaderUnsupported("Unsupported: '%s' - Invalid texture combiner\n", shaderName);
        return false;
    }
    return true;
}

// Three cases: a pass with no bindings gets defaults from its state, one with a vertex program
// only loses the generic texture coordinate, and the rest have that coordinate spread over their
// stages. The defaults fill m_Channels, so a second call no longer takes the first case.
void Pass::SetupFixedFunctionChannels(const PropertySheet* sheet)
{
    if (m_Channels.IsEmpty())
    {
        m_Channels.Bind(kChannelVertex, kInputPosition);
        if (m_State.lighting)
            m_Channels.Bind(kChannelNormal, kInputNormal);
        if (m_State.colorMaterialMode != 0)
            m_Channels.Bind(kChannelColor, kInputColor);
        for (int i = 0; i < int(m_TextureStages.size()); ++i)
            m_Channels.Bind(kChannelTexCoord0, kInputTexCoord0 + i);
        return;
    }
    if (m_State.GetProgram(kShaderVertex) != nullptr)
    {
        m_Channels.Unbind(kInputTexCoord);
        return;
    }
    const int source = m_Channels.GetSourceForTarget(kInputTexCoord);
    if (source != ChannelAssigns::kUnbound)
    {
        // With a source bound to input 3 and the textures of stages 0 and 2 in the sheet, the
        // source goes to inputs 4 and 6. The generic input is then dropped, which is why its
        // source is read first.
        for (int i = 0; i < int(m_TextureStages.size()); ++i)
            if (sheet != nullptr && sheet->FindTexEnvEntry(m_TextureStages[i].texture) != nullptr)
                m_Channels.Bind(source, kInputTexCoord0 + i);
        m_Channels.Unbind(kInputTexCoord);
    }
    m_Channels.Bind(kChannelVertex, kInputPosition);
}

const ChannelAssigns* Pass::ApplyPass(int32_t key, const PropertySheet* sheet, GlobalShaderProperties& properties,
                                      const Shader* shader)
{
    if (m_Type == kGrab)
    {
        Grab();
        return nullptr;
    }
    if (m_Type != kNormal)
        return nullptr;
    const ChannelAssigns* channels = m_State.ApplyState(key, sheet, properties, shader, this);
    GfxDevice& device = GetGfxDevice();
    // Must follow ApplyState, which binds the programs: combiners are only set when no fragment
    // program took over.
    if (!device.IsShaderActive(kShaderFragment))
        device.SetTextureCombiners(m_Combiners, sheet, &properties.GetSheet());
    // ApplyState gives null when no vertex program was chosen, and the pass's own bindings then
    // describe the vertex data.
    return channels != nullptr ? channels : &m_Channels;
}

bool Pass::IsShadowPass() const
{
    // Reads the tag itself and not m_LightMode, so the answer doesn't depend on ComputeLightMode
    // having run.
    ParsedTagMap::const_iterator lightMode = m_Tags.find(kShaderTagLightMode);
    return lightMode != m_Tags.end() &&
           (lightMode->second == kShaderTagShadowCaster || lightMode->second == kShaderTagShadowCollector);
}

bool IsCombinerTextureDimensionSupported(int dimension)
{
    return dimension != 3 || GetGraphicsCaps().has3DTextures;
}
}  // namespace Lumaform

void ReleaseGrabPassTextures()
{
    Lumaform::GrabState& state = Lumaform::GetGrabState();
    // Without a manager nothing can be given back, but the record is still emptied below so that
    // no later grab binds an old texture.
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
    {
        buffers->ReleaseTempBuffer(state.unnamed);
        for (const Lumaform::NamedGrab& grab : state.named)
            buffers->ReleaseTempBuffer(grab.texture);
    }
    state.unnamed = nullptr;
    state.named.clear_dealloc();
}

void ForgetGrabPassTextures()
{
    Lumaform::GrabState& state = Lumaform::GetGrabState();
    state.unnamed = nullptr;
    state.named.clear_dealloc();
}
