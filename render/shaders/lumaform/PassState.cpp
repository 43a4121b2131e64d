/*
 * Turns a pass's state values, each a constant or the name of a property, into device state
 * objects and bound programs. ApplyState is the centre: it has SelectSubPrograms choose a variant
 * for each stage, binds them, sets fog, material and color itself if there is no vertex program,
 * and then sets state objects cached by key. CollectReferencedProperties must run before drawing,
 * because it decides whether that key comes from the caller or from a hash of the current property
 * values. Keyword sets that prove unsupported are removed from the programs of all stages
 * together, and a pass left without usable variants becomes invalid.
 */
#include "render/shaders/lumaform/PassState.h"
#include "render/camera/DrawUtil.h"
#include "render/lighting/RenderSettings.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "core/math/FloatConversion.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "scripting/MonoScriptCache.h"
#include <algorithm>
#include <cstring>

namespace Lumaform
{
// When false, ApplyState sets only the stencil reference and leaves the device's stencil state to
// whoever set it.
bool PassesOwnStencil = true;

namespace
{
const uint32_t kStateHashSeed = 0x9747B28C;
// Allows ten tries in all: the first and nine restarts.
const int kMaxRestarts = 9;
const int kStencilDefaultComparison = 8;   // always

// Truncated and clamped in float first, so that huge values and NaN (which
// gives the low bound) are defined.
int Clamped(float value, int low, int high)
{
    // For the range 0 to 10, a value of 12.7 gives 10 and 7.9 gives 7.
    return ClampedFloatToInt(value, low, high);
}

// Keeps the order of first appearance, which matters because the property hash packs values in
// list order.
template<class T>
void AppendOnce(LabelledVector<T>& list, const T& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// A stencil operation set without any property and with the values of a new
// state: it leaves the stencil as it is.
bool IsDefaultStencilSet(const StateValue* set)
{
    if (ClampedFloatToInt(set[PassState::kStencilComp].value) != kStencilDefaultComparison)
        return false;
    for (int i = 0; i < 4; ++i)
    {
        // A named property counts as a change even if it currently holds the default, since its
        // value can differ from draw to draw.
        if (set[i].name.index != -1)
            return false;
        if (i != PassState::kStencilComp && ClampedFloatToInt(set[i].value) != 0)
            return false;
    }
    return true;
}

// Reads the four slots of one set. The comparison has nine values, 0 to 8, and the operations have
// eight, 0 to 7; anything outside is clamped before it is narrowed to a byte.
void WriteStencilFace(const StateValue* set, const PropertySheet* sheet, const PropertySheet* global, uint8_t& comp,
                      uint8_t& pass, uint8_t& fail, uint8_t& zfail)
{
    comp = uint8_t(Clamped(ResolveStateValue(set[PassState::kStencilComp], sheet, global), 0, 8));
    pass = uint8_t(Clamped(ResolveStateValue(set[PassState::kStencilPass], sheet, global), 0, 7));
    fail = uint8_t(Clamped(ResolveStateValue(set[PassState::kStencilFail], sheet, global), 0, 7));
    zfail = uint8_t(Clamped(ResolveStateValue(set[PassState::kStencilZFail], sheet, global), 0, 7));
}

// Hashes 4-byte values with a buffer on the stack unless it is large.
template<class Fill>
int32_t HashValues(size_t byteSize, Fill fill)
{
    uint8_t stackBuffer[2000];
    // Up to 1984 bytes stay on the stack, as 1984 + 15 is 1999. That is 496 floats; one more goes
    // to the heap.
    const bool onHeap = byteSize + 15 > 1999;
    uint8_t* buffer = onHeap ? static_cast<uint8_t*>(AllocateWithLabel(byteSize, 16, kMemShader, 0, __FILE__, __LINE__)) : stackBuffer;
    // A failed allocation yields the hash 0, the same value that an empty property list has.
    if (buffer == nullptr)
        return 0;
    // Bytes that fill leaves unwritten are hashed too, so they have to be zero for equal input to
    // give equal hashes.
    memset(buffer, 0, byteSize);
    fill(buffer);
    const int32_t hash = int32_t(ComputeMurmurHash2(buffer, uint32_t(byteSize), kStateHashSeed));
    if (onHeap)
        FreeWithLabel(buffer, kMemShader);
    return hash;
}
}  // namespace

// An index of -1 marks a constant; any other index is looked up in the sheets at each call, so a
// changed property takes effect without touching the state.
float ResolveStateValue(const StateValue& value, const PropertySheet* sheet, const PropertySheet* global)
{
    if (value.name.index == -1)
        return value.value;
    WhereFound where;
    return PropertySheet::FindFloatValue(sheet, global, value.name, where);
}

Vector4f ResolveStateVector(const StateVector& vector, const PropertySheet* sheet, const PropertySheet* global)
{
    // A name on the whole vector wins over its components, whose constants and names are then
    // ignored.
    if (vector.name.index != -1)
    {
        WhereFound where;
        return PropertySheet::FindVectorValue(sheet, global, vector.name, where);
    }
    return Vector4f(ResolveStateValue(vector.components[0], sheet, global), ResolveStateValue(vector.components[1], sheet, global),
                    ResolveStateValue(vector.components[2], sheet, global), ResolveStateValue(vector.components[3], sheet, global));
}

// Sets the defaults a pass has before its own values are filled in. Each of the three stencil sets
// gets the comparison that IsDefaultStencilSet tests for, so an untouched pass leaves the stencil
// disabled.
PassState::PassState()
    : stateObjects(LabelledAllocator<StateObjects>(kMemShader))
    , unsupportedKeywordSets(LabelledAllocator<ShaderKeywordSet>(kMemShader))
    , referencedProperties(LabelledAllocator<FastPropertyName>(kMemShader))
{
    for (StateVector* v : {&color, &diffuse, &ambient, &specular, &emission})
        v->components[3].value = 1.0f;
    fogEnd.value = 1.0f;
    fogDensity.value = 1.0f;
    stencil[kStencilReadMask].value = 255.0f;
    stencil[kStencilWriteMask].value = 255.0f;
    // The sets lie one after another, four slots each: set 2 starts 8 slots after kStencilSets.
    for (int set = 0; set < 3; ++set)
        stencil[kStencilSets + set * 4 + kStencilComp].value = float(kStencilDefaultComparison);
}

// Gives back the references that SetProgram took.
PassState::~PassState()
{
    for (Program*& program : programs)
        if (program != nullptr)
        {
            program->Release();
            program = nullptr;
        }
}

// Null leaves the stage as it is. An unusable program is not stored but marks the whole state
// invalid, which makes IsBlendSupported refuse the pass.
void PassState::SetProgram(int stage, Program* program)
{
    if (program == nullptr)
        return;
    if (!program->IsUsable())
    {
        invalid = true;
        return;
    }
    // The new reference is taken before the old one is released, so setting the same program again
    // can't drop its count to zero.
    program->AddRef();
    if (programs[stage] != nullptr)
        programs[stage]->Release();
    programs[stage] = program;
    for (const ShaderKeywordSet& set : program->GetUnsupportedKeywordSets())
        unsupportedKeywordSets.push_back(set);
    program->UpdateShadowVariantFlag();
}

// Removes each collected keyword set from the programs of all stages, including sets that only one
// stage reported, so that the stages keep offering matching variants. One program left unusable is
// enough to make the state invalid.
void PassState::RemoveUnsupportedVariants()
{
    if (unsupportedKeywordSets.empty())
        return;
    for (Program* program : programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveKeywordSets(unsupportedKeywordSets);
        if (!program->IsUsable())
            invalid = true;
    }
}

// Lists the properties that the state objects are built from and adds them to the shader's list,
// which is not cleared here and so gathers the names of several passes.
void PassState::CollectReferencedProperties(const PropertySheet* shaderSheet, LabelledVector<FastPropertyName>& shaderReferenced)
{
    referencedProperties.clear();
    dependsOnProperties = false;
    // These entries and the stencil sets below cover what the Make functions read. A value added
    // there but not here would be missing from the hash, and a change of its property would keep
    // the old state object. The alpha test and stencil references are left out because ApplyState
    // passes them on at each draw.
    const StateValue* visited[] = {
        &blend[kAlphaTest], &blend[kSrcBlend], &blend[kDstBlend], &blend[kSrcBlendAlpha], &blend[kDstBlendAlpha],
        &blend[kColorMask], &blend[kAlphaToMask], &blend[kBlendOp], &blend[kBlendOpAlpha], &depth[kDepthWrite],
        &depth[kDepthFunc], &raster[kCullMode], &raster[kDepthBias], &raster[kSlopeDepthBias],
        &stencil[kStencilReadMask], &stencil[kStencilWriteMask]};
    auto visit = [&](const StateValue& value) {
        const FastPropertyName name = value.name;
        if (name.index == -1 || name.IsBuiltin())
            return;
        AppendOnce(referencedProperties, name);
        // A property that the shader's own sheet holds as a float doesn't set the flag; if all are
        // like that, ApplyState relies on the caller's key.
        if (shaderSheet == nullptr || shaderSheet->GetFloats().count(name) == 0)
            dependsOnProperties = true;
    };
    for (const StateValue* value : visited)
        visit(*value);
    for (int i = kStencilSets; i < kStencilValueCount; ++i)
        visit(stencil[i]);
    for (FastPropertyName name : referencedProperties)
        AppendOnce(shaderReferenced, name);
}

// Property values can be any float, so each one is clamped before narrowing: a source factor of
// 300 becomes 10, where a plain cast to a byte would give 44.
GfxBlendState PassState::MakeBlendState(const PropertySheet* sheet, const PropertySheet* global) const
{
    GfxBlendState state;
    state.renderTargetWriteMask = 15;
    state.srcBlend = 1;
    state.dstBlend = 0;
    state.srcBlendAlpha = 1;
    state.dstBlendAlpha = 0;
    auto value = [&](int index) { return ResolveStateValue(blend[index], sheet, global); };
    state.renderTargetWriteMask = uint32_t(Clamped(value(kColorMask), 0, 15));
    state.srcBlend = uint8_t(Clamped(value(kSrcBlend), 0, 10));
    state.dstBlend = uint8_t(Clamped(value(kDstBlend), 0, 10));
    state.srcBlendAlpha = uint8_t(Clamped(value(kSrcBlendAlpha), 0, 10));
    state.dstBlendAlpha = uint8_t(Clamped(value(kDstBlendAlpha), 0, 10));
    state.blendOp = uint8_t(Clamped(value(kBlendOp), 0, 35));
    state.blendOpAlpha = uint8_t(Clamped(value(kBlendOpAlpha), 0, 35));
    state.alphaTest = uint8_t(Clamped(value(kAlphaTest), 0, 8));
    state.alphaToMask = value(kAlphaToMask) != 0.0f ? 1 : 0;
    return state;
}

GfxDepthState PassState::MakeDepthState(const PropertySheet* sheet, const PropertySheet* global) const
{
    GfxDepthState state;
    state.depthWrite = ResolveStateValue(depth[kDepthWrite], sheet, global) != 0.0f;
    state.depthFunc = uint8_t(Clamped(ResolveStateValue(depth[kDepthFunc], sheet, global), 0, 8));
    return state;
}

GfxRasterState PassState::MakeRasterState(const PropertySheet* sheet, const PropertySheet* global) const
{
    GfxRasterState state;
    state.cullMode = Clamped(ResolveStateValue(raster[kCullMode], sheet, global), 0, 2);
    // The constant bias is reduced to a whole number, while the slope bias below keeps its
    // fraction.
    state.depthBias = float(ClampedFloatToInt(ResolveStateValue(raster[kDepthBias], sheet, global)));
    state.slopeScaledDepthBias = ResolveStateValue(raster[kSlopeDepthBias], sheet, global);
    return state;
}

GfxStencilState PassState::MakeStencilState(const PropertySheet* sheet, const PropertySheet* global) const
{
    GfxStencilState state;
    state.stencilEnable = 0;
    // The masks are cut to their low eight bits, not clamped: 256 gives 0 and -1 gives 255.
    state.readMask = uint8_t(ClampedFloatToInt(ResolveStateValue(stencil[kStencilReadMask], sheet, global)) & 0xFF);
    state.writeMask = uint8_t(ClampedFloatToInt(ResolveStateValue(stencil[kStencilWriteMask], sheet, global)) & 0xFF);
    // If only one face has a set of its own, the other keeps this comparison while the stencil is
    // enabled.
    state.stencilFuncFront = state.stencilFuncBack = kStencilDefaultComparison;

    const StateValue* both = &stencil[kStencilSets + kStencilBoth * 4];
    const StateValue* front = &stencil[kStencilSets + kStencilFront * 4];
    const StateValue* back = &stencil[kStencilSets + kStencilBack * 4];
    const StateValue* frontSet = front;
    const StateValue* backSet = back;
    // A changed common set replaces the face sets, except that cull mode 1 keeps the front set for
    // front faces and mode 2 the back set for back faces. With mode 0 it serves both faces; left
    // at its defaults, it leaves both face sets in force.
    if (!IsDefaultStencilSet(both))
    {
        const int cull = Clamped(ResolveStateValue(raster[kCullMode], sheet, global), 0, 2);
        frontSet = cull == 1 ? front : both;
        backSet = cull == 2 ? back : both;
    }
    if (!IsDefaultStencilSet(frontSet))
    {
        WriteStencilFace(frontSet, sheet, global, state.stencilFuncFront, state.stencilPassOpFront,
                         state.stencilFailOpFront, state.stencilZFailOpFront);
        state.stencilEnable = 1;
    }
    if (!IsDefaultStencilSet(backSet))
    {
        WriteStencilFace(backSet, sheet, global, state.stencilFuncBack, state.stencilPassOpBack,
                         state.stencilFailOpBack, state.stencilZFailOpBack);
        state.stencilEnable = 1;
    }
    return state;
}

// Entries are matched by key alone, so the key must stand for the values that the sheets resolve
// to. The returned reference points into the vector, and a later call that adds an entry may move
// it.
const PassState::StateObjects& PassState::GetOrCreateStateObjects(int32_t key, const PropertySheet* sheet, const PropertySheet* global)
{
    for (const StateObjects& entry : stateObjects)
        if (entry.key == key)
            return entry;
    GfxDevice& device = GetGfxDevice();
    StateObjects entry;
    entry.key = key;
    entry.blend = device.CreateBlendState(MakeBlendState(sheet, global));
    entry.depth = device.CreateDepthState(MakeDepthState(sheet, global));
    entry.raster = device.CreateRasterState(MakeRasterState(sheet, global));
    entry.stencil = device.CreateStencilState(MakeStencilState(sheet, global));
    stateObjects.push_back(entry);
    return stateObjects.back();
}

// Asks each program for the variant that fits the current keywords and starts over when one turns
// out unsupported, this time with that set excluded. The result is a complete choice for all
// stages, or the error shader's programs. A null entry means that the stage has no program.
void PassState::SelectSubPrograms(const Shader* shader, const Pass* pass, SubProgram* outPrograms[kStageCount],
                                  GlobalShaderProperties& properties)
{
    const ShaderKeywordSet requested = properties.keywords;
    int restarts = 0;
    bool gaveUp = false;
    for (int stage = 0; stage < kStageCount; ++stage)
        outPrograms[stage] = nullptr;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        Program* program = programs[stage];
        if (program == nullptr)
            continue;
        ShaderKeywordSet used;
        int status = Program::kStatusNormal;
        outPrograms[stage] = program->GetSubProgram(shader, pass, requested, used, status);
        if (status != Program::kStatusUnsupported)
            continue;
        // All programs are told, not just the one that failed; otherwise another stage could go on
        // choosing a variant for keywords that this stage can't serve.
        for (Program* other : programs)
            if (other != nullptr)
            {
                other->AddUnsupportedKeywordSet(requested);
                other->AddUnsupportedKeywordSet(used);
            }
        if (restarts == kMaxRestarts)
        {
            gaveUp = true;
            continue;
        }
        ++restarts;
        for (int i = 0; i < kStageCount; ++i)
            outPrograms[i] = nullptr;
        // The loop's increment brings this to 0, so stages that had already chosen choose again
        // under the new exclusions.
        stage = -1;
    }

    const SubProgram* fragment = outPrograms[kShaderFragment];
    // A fragment entry whose GPU program also implements the vertex stage can't be used when the
    // vertex stage itself chose nothing.
    const bool fragmentOnlyCombined = outPrograms[kShaderVertex] == nullptr && fragment != nullptr &&
                                      fragment->GetGpuProgram() != nullptr &&
                                      fragment->GetGpuProgram()->GetImplementedStage() == kShaderVertexFragment;
    if (restarts > 0)
    {
        // A search that gave up still holds the variants of its last try,
        // which the removal below deletes: they are replaced by the error
        // shader's programs in any case.
        if (gaveUp)
            for (int stage = 0; stage < kStageCount; ++stage)
                outPrograms[stage] = nullptr;
        // RemoveUnsupportedVariants works from the state's own list, so the sets found during the
        // search are merged into it first.
        for (Program* program : programs)
            if (program != nullptr)
                for (const ShaderKeywordSet& set : program->GetUnsupportedKeywordSets())
                    AppendOnce(unsupportedKeywordSets, set);
        RemoveUnsupportedVariants();
    }
    // A search that restarted but ended with a full choice keeps it, provided the removal left
    // every program usable.
    if (!gaveUp && !(restarts > 0 && invalid) && !fragmentOnlyCombined)
        return;

    // Draw with the error shader's programs and switch the shader at the end
    // of the frame.
    Pass* errorPass = Shader::GetErrorPass();
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        outPrograms[stage] = nullptr;
        // With no error pass all stages stay null, and ApplyState then goes the fixed-function
        // way.
        Program* program = errorPass != nullptr ? errorPass->GetState().GetProgram(stage) : nullptr;
        if (program != nullptr && program->GetSubProgramCount() > 0)
        {
            outPrograms[stage] = program->GetSubProgramAt(0);
            outPrograms[stage]->EnsureCompiled();
        }
    }
    // After restarts the variants have changed, so the subshader choice is checked again; a lone
    // combined program leads straight to the error shader.
    if (restarts > 0)
        Shader::QueueForSubShaderCheck(shader);
    else
        Shader::QueueForErrorShader(shader);
}

namespace
{
// Binds the chosen sub-programs' GPU programs with their values packed from
// the sheets, each stage's in a block of its own, freed once bound.
void BindPreparedPrograms(GfxThreadableDevice& device, SubProgram* const (&chosen)[PassState::kStageCount],
                          const PropertySheet* sheet, const PropertySheet* global)
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    uint8_t* values[kShaderTypeCount] = {};
    for (int stage = 0; stage < PassState::kStageCount && stage < kShaderTypeCount; ++stage)
    {
        if (chosen[stage] == nullptr)
            continue;
        GpuProgramParameters& stageParams = chosen[stage]->GetParams();
        // Must come before the size is read, because the block is allocated from that size.
        stageParams.MakeReadyIfDirty();
        programs[stage] = chosen[stage]->GetGpuProgram();
        params[stage] = &stageParams;
        const size_t size = size_t(std::max(stageParams.GetValuesSize(), 0));
        // At least 16 bytes are taken, so a stage without values still passes a real block; stages
        // without a sub-program pass null.
        values[stage] = static_cast<uint8_t*>(
            GetMemoryManager().Allocate(std::max<size_t>(size, 16), 16, kMemShader, 0, __FILE__, __LINE__));
        stageParams.PrepareValues(sheet, global, values[stage]);
    }
    const uint8_t* const* constValues = values;
    device.SetShadersThreadable(programs, params, constValues);
    // The blocks are freed as soon as the call returns, so the device must not hold on to their
    // addresses.
    for (uint8_t* block : values)
        if (block != nullptr)
            GetMemoryManager().Deallocate(block, kMemShader);
}

}  // namespace

// The key picks the state objects unless the state depends on properties. Returns the vertex
// program's channels, or null when the fixed-function settings were used and the pass's own
// channels apply.
const ChannelAssigns* PassState::ApplyState(int32_t key, const PropertySheet* sheet, GlobalShaderProperties& properties,
                                            const Shader* shader, const Pass* pass)
{
    GfxDevice& device = GetGfxDevice();
    const PropertySheet* global = &properties.GetSheet();

    SubProgram* chosen[kStageCount];
    SelectSubPrograms(shader, pass, chosen, properties);
    // Only threadable devices take prepared values.
    if (device.TakesPreparedParameters() && dynamic_cast<GfxThreadableDevice*>(&device) != nullptr)
        BindPreparedPrograms(static_cast<GfxThreadableDevice&>(device), chosen, sheet, global);
    else
        device.SetShadersMainThread(chosen, sheet, global);

    const ChannelAssigns* result = nullptr;
    if (chosen[kShaderVertex] != nullptr)
        result = &chosen[kShaderVertex]->GetChannels();
    else
    {
        // Mode -1 follows the scene's fog: the render settings' current mode.
        const int mode = fogMode == -1 ? RenderSettings::GetCurrentFogMode() : fogMode;
        if (mode > 0)
            EnableFogWithProperties(device, mode, fogColor, fogStart, fogEnd, fogDensity, sheet, global);
        else
            device.DisableFog();
        device.SetStateFlags(lighting, separateSpecular, colorMaterialMode);
        if (lighting)
            SetMaterialWithProperties(device, ambient, diffuse, specular, emission, shininess, sheet, global);
        SetColorWithProperties(device, color, sheet, global);
    }

    if (dependsOnProperties)
    {
        // The caller's key can't reflect these properties, so a hash of their current values
        // replaces it. Two materials with equal values thus share one entry.
        key = ComputeReferencedPropertiesHash(referencedProperties, sheet, global);
        GetOrCreateStateObjects(key, sheet, global);
    }
    const StateObjects* entry = nullptr;
    for (const StateObjects& candidate : stateObjects)
        if (candidate.key == key)
        {
            entry = &candidate;
            break;
        }
    // A key that was never built falls back to the first entry and adds none. Callers that need
    // states of their own for a key must have them created beforehand.
    if (entry == nullptr)
        entry = stateObjects.empty() ? &GetOrCreateStateObjects(key, sheet, global) : &stateObjects.front();

    SetBlendStateWithProperties(device, entry->blend, alphaTestReference, sheet, global);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    // Resolved at each draw and kept out of the state objects, so passes that differ only in the
    // reference can share an entry.
    const int reference = ClampedFloatToInt(ResolveStateValue(stencilReference, sheet, global));
    if (PassesOwnStencil)
        device.SetStencilState(entry->stencil, reference);
    else
        device.SetStencilReference(reference);
    return result;
}

bool PassState::IsBlendSupported() const
{
    if (invalid)
        return false;
    // With no state objects built there is nothing to object to, so a meaningful answer needs
    // GetOrCreateStateObjects first. Only the oldest entry is examined, not those made later for
    // other property values.
    if (stateObjects.empty())
        return true;
    const GfxBlendState& state = stateObjects.front().blend->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();

    auto isColorSource = [](int f) { return f == 3 || f == 6; };
    auto isColorDestination = [](int f) { return f == 2 || f == 4; };
    if ((isColorSource(state.srcBlend) || isColorSource(state.srcBlendAlpha) || isColorDestination(state.dstBlend) ||
         isColorDestination(state.dstBlendAlpha)) &&
        !caps.hasBlendSrcDstColor)
        return false;
    // Without separate alpha blending the color and alpha settings have to agree in both factors
    // and the operation.
    if (!caps.hasSeparateAlphaBlend &&
        (state.srcBlend != state.srcBlendAlpha || state.dstBlend != state.dstBlendAlpha || state.blendOp != state.blendOpAlpha))
        return false;
    for (int op : {int(state.blendOp), int(state.blendOpAlpha)})
    {
        if ((op == 1 || op == 2) && !caps.hasBlendSub)
            return false;
        if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (state.blendOp >= 5 && state.blendOp <= 20 && !caps.hasBlendLogicOps)
        return false;
    if (state.blendOp >= 21 && !caps.hasBlendAdvanced)
        return false;
    // Operations from 21 up can't be mixed: 21 for both color and alpha passes, 21 with 0 is
    // refused even if the device has the advanced ones.
    if ((state.blendOp >= 21 || state.blendOpAlpha >= 21) && state.blendOp != state.blendOpAlpha)
        return false;
    return true;
}

bool PassState::HasShadowVariants() const
{
    for (const Program* program : programs)
        if (program != nullptr && program->HasShadowVariants())
            return true;
    return false;
}

// Packs the values as raw floats in list order, so the result depends on their exact bits: 0.0 and
// -0.0 hash differently. An empty list gives 0.
int32_t ComputeReferencedPropertiesHash(const LabelledVector<FastPropertyName>& referenced, const PropertySheet* sheet,
                                        const PropertySheet* global)
{
    if (referenced.empty())
        return 0;
    return HashValues(referenced.size() * sizeof(float), [&](uint8_t* buffer) {
        for (size_t i = 0; i < referenced.size(); ++i)
        {
            WhereFound where;
            const float value = PropertySheet::FindFloatValue(sheet, global, referenced[i], where);
            memcpy(buffer + i * sizeof(float), &value, sizeof(float));
        }
    });
}

// Chooses the variants for the given keywords and hashes their packed values together with the
// pass and the keywords. The pass enters by its address, so a hash only has meaning while that
// object lives and is not fit for storing.
int32_t ComputePassHash(const Pass& pass, const ShaderKeywordSet& keywords, const PropertySheet* sheet,
                        const PropertySheet* global, const Shader* shader)
{
    SubProgram* chosen[PassState::kStageCount] = {};
    size_t valuesSize = 0;
    for (int stage = 0; stage < PassState::kStageCount; ++stage)
    {
        Program* program = pass.GetState().GetProgram(stage);
        if (program == nullptr)
            continue;
        ShaderKeywordSet used;
        int status = Program::kStatusNormal;
        chosen[stage] = program->GetSubProgram(shader, &pass, keywords, used, status);
        if (chosen[stage] == nullptr)
            continue;
        GpuProgramParameters& params = chosen[stage]->GetParams();
        // The sizes added up here fix the buffer that PrepareValues later writes into, so the
        // parameters must be ready before they are measured.
        params.MakeReadyIfDirty();
        valuesSize += size_t(std::max(params.GetValuesSize(), 0));
    }
    // The address lies at byte 0, the keyword words start at byte 8 and the packed values at byte
    // 24.
    const size_t kHeaderSize = 24;
    return HashValues(kHeaderSize + valuesSize, [&](uint8_t* buffer) {
        const Pass* identity = &pass;
        memcpy(buffer, &identity, sizeof(identity));
        memcpy(buffer + 8, keywords.words, sizeof(keywords.words));
        // The values exactly as the pass set-up packs them for the device,
        // so that two materials hash equally exactly when they would draw
        // with equal parameters.
        uint8_t* out = buffer + kHeaderSize;
        // Each call returns where the next stage's values begin, so the stages follow one another
        // in stage order.
        for (SubProgram* subProgram : chosen)
            if (subProgram != nullptr)
                out = subProgram->GetParams().PrepareValues(sheet, global, out);
    });
}
}  // namespace Lumaform
