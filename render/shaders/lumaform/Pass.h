#pragma once
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/PassState.h"
#include <string>

class Shader;
struct GlobalShaderProperties;

namespace Lumaform
{
class PropertySheet;

// One rendering pass of a subshader at run time: a normal pass with programs
// and render state, or a grab pass that copies the screen into a texture.
// Shared by reference between subshaders.
class Pass
{
public:
    enum Type { kNormal = 0, kPlaceholder = 1, kGrab = 2 };
    enum { kMaxTextureStages = 4 };

    explicit Pass(int type);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    // Deletes the pass at zero.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // The light mode from the LIGHTMODE tag and the soft-vegetation flag from
    // the REQUIREOPTIONS tag.
    void ComputeLightMode();
    // Whether the device can run the pass; builds the texture combiners on
    // the first successful check. Refusals are printed to the console.
    bool IsSupported(const PropertySheet* sheet);
    void SetupFixedFunctionChannels(const PropertySheet* sheet);
    // Applies the pass; the channel assignments for the draw, or null when
    // nothing is drawn with vertex data (grab pass or placeholder).
    const ChannelAssigns* ApplyPass(int32_t key, const PropertySheet* sheet, GlobalShaderProperties& properties,
                                    const Shader* shader);
    bool IsShadowPass() const;

    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }
    int GetType() const { return m_Type; }
    PassLightMode GetLightMode() const { return m_LightMode; }
    bool GetSoftVegetation() const { return m_SoftVegetation; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    ParsedTagMap& GetTags() { return m_Tags; }
    const ParsedTagMap& GetTags() const { return m_Tags; }
    std::string& GetName() { return m_Name; }
    const std::string& GetName() const { return m_Name; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(FastPropertyName name) { m_GrabTextureName = name; }
    // Takes a copy of the stages.
    void SetTextureStages(const ParsedTextureStage* stages, int count);
    int GetTextureStageCount() const { return int(m_TextureStages.size()); }
    TextureCombinersHandle GetTextureCombiners() const { return m_Combiners; }
    // The user properties the pass's state and programs read, with their
    // packed sizes: the compilation context of the pass's sub-programs.
    GpuProgramPropertyCollector& GetProgramContext() { return m_ProgramContext; }
    const GpuProgramPropertyCollector& GetProgramContext() const { return m_ProgramContext; }

    // Holders call Release, which deletes the pass at zero.
    ~Pass();

private:
    void Grab();

    PassState m_State;
    PassLightMode m_LightMode;
    int32_t m_GpuProgramID;
    ChannelAssigns m_Channels;
    std::string m_Name;
    int32_t m_Type;
    LabelledVector<ParsedTextureStage> m_TextureStages;
    TextureCombinersHandle m_Combiners;
    int32_t m_RefCount;
    bool m_SoftVegetation;
    ParsedTagMap m_Tags;
    FastPropertyName m_GrabTextureName;
    GpuProgramPropertyCollector m_ProgramContext;
};

// A combiner texture of dimension 3 needs 3D texture support; every other
// dimension is accepted.
bool IsCombinerTextureDimensionSupported(int dimension);
}  // namespace Lumaform

// Gives the grab passes' textures of the camera render that ends back to the
// temporary-texture pool; each name is copied again in the next render.
void ReleaseGrabPassTextures();
// Drops the grab passes' textures without giving them back (engine clean-up,
// when the pool's textures are gone).
void ForgetGrabPassTextures();
