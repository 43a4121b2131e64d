/*
 * Turns the parser's result into a run-time shader. LumaformParseShader runs the parser and then
 * LumaformBuildShader, which builds subshaders, their passes, and each pass's state, programs and
 * texture stages from the top down. While a normal pass is built, one property collector belonging
 * to that pass gathers names from its state, programs and texture stages. The renderer is held in
 * a file-level variable for the length of the build, since the program builders read it without
 * taking it as an argument. Fallbacks are resolved after the shader's own subshaders are in place.
 */
#include "render/shaders/lumaform/LumaformBuild.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "render/shaders/lumaform/SubShader.h"
#include <cstring>

using Lumaform::Pass;
using Lumaform::PassState;
using Lumaform::Program;
using Lumaform::StateValue;
using Lumaform::StateVector;
using Lumaform::SubProgram;

namespace
{
// The renderer the current build is for (the parse's).
int s_BuildRenderer = kGfxRendererNull;
// While this is null, QueryProgramType asks GpuProgram::IsSupportedProgramType instead.
LumaformProgramTypeQuery s_ProgramTypeQuery = nullptr;

// Mode flag of the outdated-program message (an error without a stack).
const int kOutdatedProgramLogMode = 512;
const int kValueContextSize = 4;
const int kVectorContextSize = 16;
const int kTextureContextSize = 16;

// An index of -1 marks a literal, which reads no property and has nothing to collect.
void AddToProgramContext(GpuProgramPropertyCollector& context, FastPropertyName name, int size)
{
    if (name.index != -1)
        context.Add(name.index, size);
}

// Leaves either a name or a literal, not both: value 2 with name index 7 becomes (0, 7), and value
// 2 without a name becomes (2, -1). States that read the same property thus agree whatever number
// stood beside the name.
StateValue NormalizeStateValue(const StateValue& value)
{
    return value.name.index != -1 ? StateValue(0.0f, value.name.index) : StateValue(value.value, -1);
}

StateValue NormalizeStateValue(const StateValue& value, GpuProgramPropertyCollector& context)
{
    AddToProgramContext(context, value.name, kValueContextSize);
    return NormalizeStateValue(value);
}

StateVector NormalizeStateVector(const StateVector& vector)
{
    StateVector result;
    // A name for the whole vector outranks its components, which are reset to literal 0 so that no
    // component name survives in the result.
    if (vector.name.index != -1)
    {
        result.name = vector.name;
        for (StateValue& component : result.components)
            component = StateValue(0.0f, -1);
        return result;
    }
    for (int i = 0; i < 4; ++i)
        result.components[i] = NormalizeStateValue(vector.components[i]);
    result.name = FastPropertyName();
    return result;
}

void AddStateVectorToProgramContext(GpuProgramPropertyCollector& context, const StateVector& vector)
{
    // Same precedence as in NormalizeStateVector: component names that the normalised vector drops
    // are not collected either.
    if (vector.name.index != -1)
    {
        AddToProgramContext(context, vector.name, kVectorContextSize);
        return;
    }
    for (const StateValue& component : vector.components)
        AddToProgramContext(context, component.name, kValueContextSize);
}

StateVector NormalizeStateVector(const StateVector& vector, GpuProgramPropertyCollector& context)
{
    AddStateVectorToProgramContext(context, vector);
    return NormalizeStateVector(vector);
}

// Parsed stencil sets are (pass, fail, depth-fail, comparison); the pass
// state keeps (comparison, pass, fail, depth-fail).
void ConvertStencilOperations(const StateValue* parsed, StateValue* runtime)
{
    // The unqualified constants index the parsed order and the PassState ones the run-time order,
    // so equal names mean different positions: the comparison moves from index 3 to index 0.
    runtime[PassState::kStencilComp] = NormalizeStateValue(parsed[kStencilComp]);
    runtime[PassState::kStencilPass] = NormalizeStateValue(parsed[kStencilPass]);
    runtime[PassState::kStencilFail] = NormalizeStateValue(parsed[kStencilFail]);
    runtime[PassState::kStencilZFail] = NormalizeStateValue(parsed[kStencilZFail]);
}

void InsertTags(ParsedTagMap& into, const ParsedTagMap& tags)
{
    for (const auto& tag : tags)
        into.insert(tag);
}

bool IsLiteralOne(const StateValue& value)
{
    return value.name.index == -1 && value.value == 1.0f;
}

int QueryProgramType(const char* text)
{
    return s_ProgramTypeQuery != nullptr ? s_ProgramTypeQuery(text) : GpuProgram::IsSupportedProgramType(text);
}
}  // namespace

void SetLumaformProgramTypeQuery(LumaformProgramTypeQuery query)
{
    s_ProgramTypeQuery = query;
}

// Returns the built shader or null. outParsed is set in either case, so after a failure it can
// still hold a parsed form, which this function does not free. Messages of the preceding parse are
// cleared at the start.
Lumaform::RuntimeShader* LumaformParseShader(const char* text, size_t length, ShaderDependencyList& dependencies,
                                             bool baked, ParsedShader*& outParsed, ShaderErrors& errors, int renderer,
                                             Shader* shader)
{
    errors.ClearParseMessages();
    ParsedShader* parsed = LumaformParserDriver(text, length, renderer, errors);
    outParsed = parsed;
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;

    // The earlier renderer is put back after the build, so a parse started during another build
    // leaves the outer one's renderer intact.
    const int savedRenderer = s_BuildRenderer;
    s_BuildRenderer = renderer;
    Lumaform::RuntimeShader* result = LumaformBuildShader(*parsed, dependencies, baked, errors, shader);
    s_BuildRenderer = savedRenderer;
    if (result->GetSubShaderCount() > 0)
        return result;
    // With the fallback switched off, a shader without subshaders is dropped without a message;
    // the caller sees just the null.
    if (!parsed->fallbackOff)
        errors.AddShaderError("No subshaders can run on this graphics card", -1, true);
    QuarnDelete(result, kMemShader);
    return nullptr;
}

// Builds in a fixed order: names and dependencies, default properties, own subshaders, then the
// fallback and the passes' post-load step. The result is returned even when it has no subshader or
// errors were added; LumaformParseShader rejects an empty one.
Lumaform::RuntimeShader* LumaformBuildShader(const ParsedShader& parsed, ShaderDependencyList& dependencies, bool baked,
                                             ShaderErrors& errors, Shader* shader)
{
    // Unbaked dependencies are found again by name below.
    if (!baked)
        dependencies.clear();
    Lumaform::RuntimeShader* result = QuarnNew<Lumaform::RuntimeShader>(kMemShader);
    // A shader naming itself is reported and its fallback name is not stored, so ResolveFallback
    // is not sent back to the same shader.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.AddShaderError(FormatString("can't fallback to the same shader name '%s'", parsed.name.c_str()), 0, true);
    else
        result->GetFallbackName() = parsed.fallback;
    result->GetCustomEditorName() = parsed.customEditor;
    result->GetDependencies().assign(parsed.dependencies.begin(), parsed.dependencies.end());

    Lumaform::PropertySheet* sheet = QuarnNew<Lumaform::PropertySheet>(kMemShader);
    for (const PropertyDeclaration& declaration : parsed.properties)
        AddPropertyDeclarationToSheet(declaration, *sheet);
    result->SetDefaultProperties(sheet);

    // A subshader that cannot be built comes back null and is left out; the others are still
    // built.
    for (const ParsedSubShader* subShader : parsed.subShaders)
        if (Lumaform::SubShader* built = LumaformBuildSubShader(*subShader, dependencies, baked, errors, shader))
            result->AddSubShader(built);

    const ShaderDependencyContext context = {&dependencies, baked};
    result->ResolveFallback(context);
    result->PostLoadPasses(context);
    return result;
}

// Returns null when a UsePass entry contributes no pass, which discards the whole subshader. A
// normal pass that comes back null is merely skipped.
Lumaform::SubShader* LumaformBuildSubShader(const ParsedSubShader& parsed, ShaderDependencyList& dependencies,
                                            bool baked, ShaderErrors& errors, Shader* shader)
{
    Lumaform::SubShader* subShader = QuarnNew<Lumaform::SubShader>(kMemShader);
    for (const Lumaform::ParserBasePass* base : parsed.passes)
    {
        if (base->kind == Lumaform::ParserBasePass::kNormalPass)
        {
            if (Pass* pass = LumaformBuildPass(static_cast<const Lumaform::ParserPass&>(*base), shader))
                subShader->AddPass(pass);
            continue;
        }
        if (base->kind == Lumaform::ParserBasePass::kGrabPass)
        {
            subShader->AddPass(LumaformBuildGrabPass(static_cast<const Lumaform::ParserGrabPass&>(*base)));
            continue;
        }

        // UsePass "shader name/PASS NAME": the passes of that name in the
        // first subshader of that shader.
        const std::string& name = static_cast<const Lumaform::ParserUsePass&>(*base).name;
        // The count before the lookup is how failure is noticed: a malformed name, a shader not
        // found, one with no subshaders and an unknown pass name all leave it unchanged.
        const int before = subShader->GetTotalPassCount();
        // The last slash is the divider because shader names can contain slashes themselves:
        // 'Effects/Glow/BLUR' splits into shader 'Effects/Glow' and pass 'BLUR'. A slash at index
        // 0 would leave no shader name.
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos || slash == 0)
            errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false);
        else
        {
            Shader* other = FindShaderForParser(name.substr(0, slash), dependencies, baked);
            const Lumaform::RuntimeShader* otherParsed = other != nullptr ? other->GetParsedForm() : nullptr;
            if (otherParsed != nullptr && otherParsed->GetSubShaderCount() > 0)
                subShader->AddPassesByName(otherParsed->GetSubShader(0), name.substr(slash + 1));
        }
        if (subShader->GetTotalPassCount() == before)
        {
            // Passes added by earlier entries are given up too, and apart from the malformed name
            // no error is added here.
            QuarnDelete(subShader, kMemShader);
            return nullptr;
        }
    }
    InsertTags(subShader->GetTags(), parsed.tags);
    subShader->SetLOD(parsed.lod);
    return subShader;
}

// Returns null when the device lacks deferred shading and the pass is tagged for it. Otherwise the
// pass gets its state first, then programs, then texture stages, all collecting names into its own
// context.
Pass* LumaformBuildPass(const Lumaform::ParserPass& parsed, Shader* shader)
{
    const ParsedState& state = parsed.state;
    if (!GetGraphicsCaps().hasDeferredShading)
    {
        ParsedTagMap::const_iterator lightMode = state.tags.find(ShaderTagNameToID("LightMode"));
        if (lightMode != state.tags.end() && lightMode->second == ShaderTagNameToID("Deferred"))
            return nullptr;
    }
    Pass* pass = QuarnNew<Pass>(kMemShader, Pass::kNormal);
    GpuProgramPropertyCollector& context = pass->GetProgramContext();
    context.names.clear();
    context.byteTotal = 0;
    LumaformBuildPassState(pass->GetState(), state, context);

    pass->GetChannels() = state.channels.ToChannelAssigns();
    InsertTags(pass->GetTags(), state.tags);
    pass->GetName() = state.name;

    for (int stage = 0; stage < kParsedProgramSlotCount; ++stage)
    {
        if (parsed.programs[stage] == nullptr)
            continue;
        Program* program = LumaformBuildProgram(*parsed.programs[stage], stage, state.gpuProgramID, context, shader);
        pass->GetState().SetProgram(stage, program);
        // The state now holds the program, so the reference taken on creation is given up.
        program->Release();
    }
    // Runs after the loop so that it finds the programs of all stages in place.
    pass->GetState().RemoveUnsupportedVariants();

    LabelledVector<ParsedTextureStage> stages{LabelledAllocator<ParsedTextureStage>(kMemTempAlloc)};
    stages.reserve(parsed.stages.size());
    for (const ParsedTextureStage& source : parsed.stages)
    {
        ParsedTextureStage stage;
        stage.texture = source.texture;
        AddToProgramContext(context, source.texture, kTextureContextSize);
        stage.colorCombiner = source.colorCombiner;
        stage.alphaCombiner = source.alphaCombiner;
        if (source.hasConstantColor)
        {
            stage.constantColor = NormalizeStateVector(source.constantColor, context);
            stage.hasConstantColor = true;
        }
        stage.usesLightmapMatrix = source.usesLightmapMatrix;
        stages.push_back(stage);
    }
    pass->SetTextureStages(stages.data(), int(stages.size()));
    return pass;
}

// Has no case that returns null, unlike LumaformBuildPass, so the caller adds the result
// unchecked. Without a texture name the pass's grab texture name is not set.
Pass* LumaformBuildGrabPass(const Lumaform::ParserGrabPass& parsed)
{
    Pass* pass = QuarnNew<Pass>(kMemShader, Pass::kGrab);
    pass->GetName() = parsed.name;
    InsertTags(pass->GetTags(), parsed.tags);
    if (!parsed.textureName.empty())
    {
        FastPropertyName name;
        name.Init(parsed.textureName.c_str());
        pass->SetGrabTextureName(name);
    }
    return pass;
}

// Fields converted with the context add their property names to the pass's collector; lighting,
// separate specular, fog mode and colour material mode are plain copies.
void LumaformBuildPassState(PassState& state, const ParsedState& parsed, GpuProgramPropertyCollector& context)
{
    state.alphaTestReference = NormalizeStateValue(parsed.alphaTestRef, context);
    state.shininess = NormalizeStateValue(parsed.shininess, context);
    state.color = NormalizeStateVector(parsed.color, context);
    state.diffuse = NormalizeStateVector(parsed.diffuse, context);
    state.ambient = NormalizeStateVector(parsed.ambient, context);
    state.specular = NormalizeStateVector(parsed.specular, context);
    state.emission = NormalizeStateVector(parsed.emission, context);
    state.lighting = parsed.lighting;
    state.separateSpecular = parsed.separateSpecular;
    state.stencilReference = NormalizeStateValue(parsed.stencilRef, context);
    state.fogStart = NormalizeStateValue(parsed.fogStart, context);
    state.fogEnd = NormalizeStateValue(parsed.fogEnd, context);
    state.fogDensity = NormalizeStateValue(parsed.fogDensity, context);
    state.fogColor = NormalizeStateVector(parsed.fogColor, context);
    state.fogMode = parsed.fogMode;
    state.colorMaterialMode = parsed.colorMaterial;

    // Blend, depth, raster and the indexed stencil values are converted without the context: a
    // property name stays in the state value but is not added to the collector here.
    state.blend[PassState::kSrcBlend] = NormalizeStateValue(parsed.srcBlend);
    state.blend[PassState::kDstBlend] = NormalizeStateValue(parsed.destBlend);
    state.blend[PassState::kSrcBlendAlpha] = NormalizeStateValue(parsed.srcBlendAlpha);
    state.blend[PassState::kDstBlendAlpha] = NormalizeStateValue(parsed.destBlendAlpha);
    state.blend[PassState::kBlendOp] = NormalizeStateValue(parsed.blendOp);
    state.blend[PassState::kBlendOpAlpha] = NormalizeStateValue(parsed.blendOpAlpha);
    state.blend[PassState::kColorMask] = NormalizeStateValue(parsed.colorMask);
    state.blend[PassState::kAlphaTest] = NormalizeStateValue(parsed.alphaTest);
    state.blend[PassState::kAlphaToMask] = NormalizeStateValue(parsed.alphaToMask);
    state.depth[PassState::kDepthWrite] = NormalizeStateValue(parsed.zWrite);
    state.depth[PassState::kDepthFunc] = NormalizeStateValue(parsed.zTest);
    state.raster[PassState::kCullMode] = NormalizeStateValue(parsed.cullMode);
    state.raster[PassState::kDepthBias] = NormalizeStateValue(parsed.offsetUnits);
    state.raster[PassState::kSlopeDepthBias] = NormalizeStateValue(parsed.offsetFactor);
    state.stencil[PassState::kStencilReadMask] = NormalizeStateValue(parsed.stencilReadMask);
    state.stencil[PassState::kStencilWriteMask] = NormalizeStateValue(parsed.stencilWriteMask);
    ConvertStencilOperations(parsed.stencilOp, state.stencil + PassState::kStencilSets + 4 * PassState::kStencilBoth);
    ConvertStencilOperations(parsed.stencilOpFront, state.stencil + PassState::kStencilSets + 4 * PassState::kStencilFront);
    ConvertStencilOperations(parsed.stencilOpBack, state.stencil + PassState::kStencilSets + 4 * PassState::kStencilBack);

    // Shadow casters draw without the default offset of 1, 1.
    ParsedTagMap::const_iterator lightMode = parsed.tags.find(kShaderTagLightMode);
    // Factor and units must both be literal 1; an offset of 1, 2 or one read from a property is
    // kept. A caster that writes 1, 1 itself looks the same as the default and is cleared too.
    if (IsLiteralOne(parsed.offsetFactor) && IsLiteralOne(parsed.offsetUnits) && lightMode != parsed.tags.end() &&
        lightMode->second == kShaderTagShadowCaster)
    {
        state.raster[PassState::kDepthBias] = StateValue(0.0f, -1);
        state.raster[PassState::kSlopeDepthBias] = StateValue(0.0f, -1);
    }
    // Comes last so that the fields above are complete, including a depth bias just reset to 0.
    state.GetOrCreateStateObjects(0, nullptr, &GetGlobalShaderProperties().GetSheet());
}

// Returns a program holding the variants that passed the checks below, possibly none. The caller
// releases the returned reference after storing the program.
Program* LumaformBuildProgram(const ParsedSubProgramList& parsed, int stage, int gpuProgramID,
                              GpuProgramPropertyCollector& context, Shader* shader)
{
    Program* program = QuarnNew<Program>(kMemShader, int(parsed.size()), stage);
    program->SetGpuProgramID(gpuProgramID);
    const bool nativeShadowMaps = GetGraphicsCaps().hasNativeShadowMaps;
    for (size_t i = 0; i < parsed.size(); ++i)
    {
        const ParsedSubProgram& source = *parsed[i];
        // Native shadow variants are left out when the device has no native shadow maps. A build
        // for the null renderer keeps them whatever the device offers.
        if (s_BuildRenderer != kGfxRendererNull && !nativeShadowMaps && source.keywords.IsEnabled(kKeywordShadowsNative))
            continue;
        // The program text itself decides the type. Loadable programs are added, outdated ones are
        // logged, and any other type is passed over in silence.
        const int type = QueryProgramType(source.source.c_str());
        if (type == GpuProgram::kProgramLoad)
        {
            SubProgram* subProgram = LumaformBuildSubProgram(source, context);
            subProgram->SetShaderOfFileText(shader != nullptr ? shader->GetInstanceIDOfFileText() : 0);
            // Compiles the first parsed variant right away; the others are added without that
            // step. The test is on the parsed index, so when entry 0 was skipped this call is not
            // made at all.
            if (i == 0)
                subProgram->EnsureCompiled();
            program->AddSubProgram(subProgram);
        }
        else if (type == GpuProgram::kProgramOutdated)
        {
            // The name of the shader this text belongs to, as its Shader
            // statement gave it.
            const char* name = shader != nullptr ? CurrentShaderName.c_str() : "<unknown shader>";
            const std::string message = FormatString(
                "Failed to create a shader variant in '%s'. You probably have precompiled shader asset from an old Quarn version.",
                name);
            LogOutput(message.c_str(), 0, "", __LINE__, kOutdatedProgramLogMode, shader != nullptr ? shader->GetInstanceID() : 0, 0);
        }
    }
    return program;
}

SubProgram* LumaformBuildSubProgram(const ParsedSubProgram& parsed, GpuProgramPropertyCollector& context)
{
    SubProgram* subProgram = QuarnNew<SubProgram>(kMemShader, parsed.source.c_str(), &context);
    subProgram->GetKeywords() = parsed.keywords;
    // For this renderer the build adds nothing beyond source and keywords: the channel and
    // parameter steps below are skipped.
    if (s_BuildRenderer == 15)
        return subProgram;

    subProgram->GetChannels() = parsed.channels.ToChannelAssigns();
    // With no target bound, the vertex channel is tied to the vertex input.
    if (subProgram->GetChannels().GetTargetMap() == 0)
        subProgram->GetChannels().Bind(0, 0);

    GpuProgramParameters& params = subProgram->GetParams();
    // Serves loose parameters and constant buffers alike: the last argument is -1 for the former
    // and the index from AddConstantBuffer for the latter.
    auto addValues = [&](const ParsedVector<ParsedSubProgram::ValueParam>& values,
                         const ParsedVector<ParsedSubProgram::MatrixParam>& matrices, int constantBuffer) {
        for (const ParsedSubProgram::ValueParam& value : values)
            params.AddVectorParam(value.index, value.type, value.dimension, value.name.c_str(), constantBuffer, &context);
        for (const ParsedSubProgram::MatrixParam& matrix : matrices)
            params.AddMatrixParam(matrix.index, matrix.type, matrix.name.c_str(), matrix.rowCount, 4, constantBuffer,
                                  &context);
    };
    addValues(parsed.valueParams, parsed.matrixParams, -1);

    for (const ParsedSubProgram::ConstantBuffer& buffer : parsed.constantBuffers)
    {
        FastPropertyName name;
        name.Init(buffer.name.c_str());
        // Rounded up to a multiple of 16: 20 becomes 32, and 32 stays 32.
        const int size = (buffer.size + 15) & ~15;
        int bindIndex = -1;
        // Bindings are matched by name. Without a match the index stays -1, and with several the
        // last one counts.
        for (const ParsedSubProgram::ConstantBufferBinding& binding : parsed.constantBufferBindings)
            if (binding.name == buffer.name)
                bindIndex = binding.bindIndex;
        // The buffer is registered before its parameters, since they are filed under the index
        // this returns. The device buffer gets the same name and rounded size.
        const int index = params.AddConstantBuffer(name.index, size, bindIndex);
        GetGfxDevice().CreateConstantBuffer(name.index, size);
        addValues(buffer.valueParams, buffer.matrixParams, index);
    }
    params.MakeReady();

    for (const ParsedSubProgram::TextureParam& texture : parsed.textureParams)
        params.AddTextureParam(texture.textureIndex, texture.samplerIndex, texture.name.c_str(), texture.dimension,
                               &context);
    for (const ParsedSubProgram::Buffer& buffer : parsed.buffers)
        params.AddBufferParam(buffer.index, buffer.name.c_str(), &context, -1);
    return subProgram;
}

// Returns 1 when the platform text names none of the renderer's platforms, else 0. A null text or
// a renderer without a case in the switch excludes nothing.
int LumaformIsPlatformExcluded(int renderer, const char* platform)
{
    if (platform == nullptr)
        return 0;
    const char* name = nullptr;
    switch (renderer)
    {
        case 0: name = "opengl"; break;
        case 1: name = "d3d9"; break;
        case 2: name = "d3d11"; break;
        case 3: name = "ps3"; break;
        case 6: name = "xbox360"; break;
        case 12: name = "psp2"; break;
        case 13: name = "ps4"; break;
        case 14: name = "xboxone"; break;
        case 8:
        case 11:
        case 17:
        {
            // The OpenGL ES device: any of its accepted program-platform names.
            const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
            // One matching tag is enough; with no tags at all the platform is excluded.
            for (int i = 0; i < gles.platformTagCount; ++i)
                if (gles.platformTags[i] != nullptr && std::strstr(platform, gles.platformTags[i]) != nullptr)
                    return 0;
            return 1;
        }
        default:
            return 0;
    }
    // A substring test: for renderer 2, 'd3d9 d3d11' contains 'd3d11' and gives 0, while 'd3d9'
    // gives 1. A longer word such as 'd3d11_9x' matches as well.
    return std::strstr(platform, name) != nullptr ? 0 : 1;
}
