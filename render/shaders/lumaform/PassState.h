#pragma once
#include "core/math/Vector4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/StateValue.h"
#include <cstdint>

class ChannelAssigns;
class Shader;
struct GlobalShaderProperties;

namespace Lumaform
{
class Pass;
class Program;
class PropertySheet;
class SubProgram;

// Whether passes set the stencil state themselves (the initial value). Render
// loops that use the stencil buffer clear it while they run; passes then only
// hand their reference to the device.
extern bool PassesOwnStencil;

// The literal, or the named float resolved in the sheet and the global sheet.
float ResolveStateValue(const StateValue& value, const PropertySheet* sheet, const PropertySheet* global);
// The whole vector by its name, or each component resolved on its own.
Vector4f ResolveStateVector(const StateVector& vector, const PropertySheet* sheet, const PropertySheet* global);

// The programs, fixed-function values and render state of one pass. Any
// render-state value may name a shader property; the device state objects
// are cached per key of the property values.
class PassState
{
public:
    enum { kStageCount = 6 };
    enum BlendValue
    {
        kSrcBlend, kDstBlend, kSrcBlendAlpha, kDstBlendAlpha, kBlendOp, kBlendOpAlpha, kColorMask, kAlphaTest,
        kAlphaToMask, kBlendValueCount
    };
    enum DepthValue { kDepthWrite, kDepthFunc, kDepthValueCount };
    enum RasterValue { kCullMode, kDepthBias, kSlopeDepthBias, kRasterValueCount };
    // Stencil values: the masks, then three sets of (comparison, pass, fail,
    // depth-fail) for both faces, front faces and back faces.
    enum StencilValue
    {
        kStencilReadMask, kStencilWriteMask, kStencilSets,
        kStencilComp = 0, kStencilPass = 1, kStencilFail = 2, kStencilZFail = 3,
        kStencilBoth = 0, kStencilFront = 1, kStencilBack = 2,
        kStencilValueCount = 2 + 3 * 4
    };

    struct StateObjects
    {
        int32_t key;
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;
    };

    PassState();
    // Releases every program.
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // A usable program is stored with a reference; an unusable one makes the
    // state invalid.
    void SetProgram(int stage, Program* program);
    void RemoveUnsupportedVariants();
    void CollectReferencedProperties(const PropertySheet* shaderSheet, LabelledVector<FastPropertyName>& shaderReferenced);
    const StateObjects& GetOrCreateStateObjects(int32_t key, const PropertySheet* sheet, const PropertySheet* global);
    // The sub-programs for the current keywords; failing variants are
    // excluded and the search restarted, and programs that cannot run are
    // replaced by the error shader's.
    void SelectSubPrograms(const Shader* shader, const Pass* pass, SubProgram* outPrograms[kStageCount],
                           GlobalShaderProperties& properties);
    // Binds programs, fixed-function values and render state; the vertex
    // sub-program's channel assignments, or null for fixed-function drawing.
    const ChannelAssigns* ApplyState(int32_t key, const PropertySheet* sheet, GlobalShaderProperties& properties,
                                     const Shader* shader, const Pass* pass);
    bool IsBlendSupported() const;
    bool HasShadowVariants() const;

    // The device descriptors of the resolved values.
    GfxBlendState MakeBlendState(const PropertySheet* sheet, const PropertySheet* global) const;
    GfxDepthState MakeDepthState(const PropertySheet* sheet, const PropertySheet* global) const;
    GfxRasterState MakeRasterState(const PropertySheet* sheet, const PropertySheet* global) const;
    GfxStencilState MakeStencilState(const PropertySheet* sheet, const PropertySheet* global) const;

    Program* GetProgram(int stage) const { return programs[stage]; }
    bool IsInvalid() const { return invalid; }
    bool DependsOnProperties() const { return dependsOnProperties; }
    const LabelledVector<FastPropertyName>& GetReferencedProperties() const { return referencedProperties; }
    const LabelledVector<StateObjects>& GetStateObjects() const { return stateObjects; }

    LabelledVector<StateObjects> stateObjects;
    StateValue alphaTestReference;
    StateValue shininess;
    StateVector color;
    StateVector diffuse, ambient, specular, emission;
    StateValue stencilReference;
    bool lighting = false;
    bool separateSpecular = false;
    StateValue fogStart, fogEnd, fogDensity;
    StateVector fogColor;
    int32_t fogMode = 0;
    int32_t colorMaterialMode = 0;
    Program* programs[kStageCount] = {};
    LabelledVector<ShaderKeywordSet> unsupportedKeywordSets;
    bool invalid = false;
    LabelledVector<FastPropertyName> referencedProperties;
    bool dependsOnProperties = false;
    StateValue blend[kBlendValueCount];
    StateValue depth[kDepthValueCount];
    StateValue raster[kRasterValueCount];
    StateValue stencil[kStencilValueCount];
};

// 0 without references; otherwise the MurmurHash2 of the resolved floats.
int32_t ComputeReferencedPropertiesHash(const LabelledVector<FastPropertyName>& referenced, const PropertySheet* sheet,
                                        const PropertySheet* global);
// The MurmurHash2 of the pass's identity, the keyword set and the parameter
// values of the sub-programs the keyword set chooses, resolved from the
// sheet and the global sheet: draws with equal hashes can share the pass's
// state.
int32_t ComputePassHash(const Pass& pass, const ShaderKeywordSet& keywords, const PropertySheet* sheet,
                        const PropertySheet* global, const Shader* shader);
}  // namespace Lumaform
