// Building run-time shaders from the parse tree: what the device keeps, used
// passes, render state, programs and their parameters.
#include "gfx/device/GpuProgram.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "tests/render/shaders/ShaderBuildSupport.h"
#include <climits>
#include <limits>

namespace
{
using namespace shadertest;
using Lumaform::Pass;
using Lumaform::PassState;
using Lumaform::Program;

// Builds run-time shaders from Lumaform text and checks what survives for a given device. Most
// tests call Build, which parses, drops what the device cannot use and runs the post-load step,
// and then inspect passes, state, programs or messages; a null shader means that nothing could
// run. The device and its capabilities are read while building, so a test changes them first and
// builds again. Shaders are released before their device is replaced, because the device deletes
// their programs.
class ShaderBuild : public ShaderBuildTest
{
protected:
    // The reference points into the shader, so it is valid only while the caller's pointer owns
    // that shader, and the shader must have a subshader with a pass.
    Pass& FirstPass(const RuntimeShaderPtr& shader) { return *shader->GetSubShader(0).GetPass(0); }
};

TEST_F(ShaderBuild, DeferredPassesNeedDeferredShading)
{
    // The unusual spelling of the tag and its value is deliberate: "LIGHTMODE"="deferred" has to
    // be recognised regardless of letter case.
    const std::string text = "Shader \"D\" { SubShader { " + PassWith("Name \"Def\" Tags { \"LIGHTMODE\"=\"deferred\" }") +
                             PassWith("Name \"Fwd\" Tags { \"LightMode\"=\"ForwardBase\" }") + " } }";
    RuntimeShaderPtr shader = Build(text);
    ASSERT_NE(shader, nullptr);
    // The pass alone is dropped, and the subshader stays with the one that can run.
    EXPECT_EQ(PassNames(shader->GetSubShader(0)), std::vector<std::string>{"FWD"});
    // The capability is read during the build, so the existing shader is not affected and the text
    // has to be built again.
    GetGraphicsCaps().hasDeferredShading = true;
    shader = Build(text);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(PassNames(shader->GetSubShader(0)), (std::vector<std::string>{"DEF", "FWD"}));
}

// A pass taken over with UsePass is shared with the other shader, not copied, and a failed look-up
// costs the whole subshader and not just the one pass.
TEST_F(ShaderBuild, UsePassTakesNamedPassesFromTheFirstSubShaderOnly)
{
    Shader* other = MakeShader("Shader \"Other\" { SubShader { " + PassWith("Name \"Base\"") + PassWith("Name \"Add\"") +
                               " } SubShader { " + PassWith("Name \"Second\"") + " } }");
    ASSERT_TRUE(other->IsSupported());
    Pass* base = other->GetParsedForm()->GetSubShader(0).GetPass(0);

    // The pass was written "Base" but is stored as "BASE", and UsePass has to give the stored
    // form: "Other/Base" is among the failing cases below.
    RuntimeShaderPtr shader = Build("Shader \"U\" { SubShader { UsePass \"Other/BASE\" " + PassWith("Name \"Own\"") + " } }");
    ASSERT_NE(shader, nullptr) << Messages();
    EXPECT_EQ(PassNames(shader->GetSubShader(0)), (std::vector<std::string>{"BASE", "OWN"}));
    // One reference belongs to the shader that defines the pass and one to the shader that uses
    // it, so either may be destroyed first.
    EXPECT_EQ(FirstPass(shader).GetRefCount(), 2);
    EXPECT_EQ(&FirstPass(shader), base);
    EXPECT_EQ(shader->GetSubShader(0).GetValidPassCount(), 2);

    // A pass only the second subshader has, an unknown shader and a name
    // that cannot be split drop the enclosing subshader; the split error is
    // recorded.
    struct Case
    {
        const char* usePass;
        const char* messages;
    } cases[] = {
        {"Other/SECOND", ""},
        {"Missing/BASE", ""},
        {"Other/Base", ""},
        {"NoSlash", "error -1: UsePass: unable to separate shader/passname part in 'NoSlash'\n"},
        {"/BASE", "error -1: UsePass: unable to separate shader/passname part in '/BASE'\n"},
    };
    for (const Case& c : cases)
    {
        // The first subshader also has a valid pass of its own, which shows that it is dropped as
        // a whole. The second one keeps the shader alive, so the result can be examined.
        shader = Build(std::string("Shader \"U\" { SubShader { UsePass \"") + c.usePass + "\" " + PassWith("Name \"Own\"") +
                       " } SubShader { " + PassWith("Name \"Kept\"") + " } }");
        ASSERT_NE(shader, nullptr) << c.usePass;
        ASSERT_EQ(shader->GetSubShaderCount(), 1) << c.usePass;
        EXPECT_EQ(PassNames(shader->GetSubShader(0)), std::vector<std::string>{"KEPT"}) << c.usePass;
        // The exact comparison also shows that messages do not pile up: the last case expects its
        // own error without the one from "NoSlash" before it.
        EXPECT_EQ(Messages(), c.messages) << c.usePass;
    }
}

// For shadow casters an offset of exactly 1, 1 is treated as no offset; any other value, or a
// property name in either place, is kept.
TEST_F(ShaderBuild, ShadowCastersDropTheDefaultOffsetOnly)
{
    struct Case
    {
        const char* state;
        // The reverse of the order in the text, where the factor comes first: "Offset 1, 2" gives
        // units 2 and factor 1.
        float units, factor;
        // -1 means that no property is named. A factorName of 0 stands for "_A", whose real index
        // is known only at run time and is put in by the check below.
        int unitsName, factorName;
    } cases[] = {
        {"Offset 1, 1 Tags { \"LightMode\"=\"ShadowCaster\" }", 0, 0, -1, -1},
        {"Offset 1, 1", 1, 1, -1, -1},
        {"Offset 1, 2 Tags { \"LightMode\"=\"ShadowCaster\" }", 2, 1, -1, -1},
        {"Offset [_A], 1 Tags { \"LightMode\"=\"ShadowCaster\" }", 1, 0, -1, 0},
    };
    FastPropertyName a;
    a.Init("_A");
    for (const Case& c : cases)
    {
        RuntimeShaderPtr shader = Build(std::string("Shader \"O\" { SubShader { ") + PassWith(c.state) + " } }");
        ASSERT_NE(shader, nullptr) << c.state;
        const PassState& state = FirstPass(shader).GetState();
        EXPECT_EQ(state.raster[PassState::kDepthBias].value, c.units) << c.state;
        // With "[_A]" as the factor the stored value is 0 and the name decides. The units of 1
        // stay, as the pair is not the literal 1, 1.
        EXPECT_EQ(state.raster[PassState::kSlopeDepthBias].value, c.factor) << c.state;
        EXPECT_EQ(state.raster[PassState::kDepthBias].name.index, c.unitsName) << c.state;
        EXPECT_EQ(state.raster[PassState::kSlopeDepthBias].name.index, c.factorName == 0 ? a.index : -1) << c.state;
        // Every pass has its state objects before its first draw.
        EXPECT_EQ(state.GetStateObjects().size(), 1u);
    }
}

// Follows one pass that mixes constants and property names through the build, to see which names
// stay in the render state alone and which also enter the pass's program context.
TEST_F(ShaderBuild, RenderStateIsNormalisedAndNamesEnterTheProgramContext)
{
    RuntimeShaderPtr shader = Build(
        "Shader \"N\" { Properties { _Cull (\"c\", Float) = 2 } SubShader { Pass { Cull [_Cull] Color (1, [_G], 0.5, 1) "
        "AlphaTest Greater [_Cutoff] Stencil { Ref [_Ref] Comp Equal Pass Replace ZFailFront [_ZF] } " +
        std::string(kPrograms) + " SetTexture [_MainTex] { ConstantColor [_Tint] combine texture * constant } } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    Pass& pass = FirstPass(shader);
    const PassState& state = pass.GetState();
    auto id = [](const char* name) {
        FastPropertyName n;
        n.Init(name);
        return n.index;
    };
    EXPECT_EQ(state.raster[PassState::kCullMode].name.index, id("_Cull"));
    // The property's default of 2 is not copied into the state: a named value keeps 0 here, and
    // the property is looked up when the state is made.
    EXPECT_EQ(state.raster[PassState::kCullMode].value, 0.0f);
    // The colour as a whole has no name because just one component does, so the components are
    // stored one by one.
    EXPECT_EQ(state.color.name.index, -1);
    EXPECT_EQ(state.color.components[1].name.index, id("_G"));
    EXPECT_EQ(state.color.components[2].value, 0.5f);
    EXPECT_EQ(state.alphaTestReference.name.index, id("_Cutoff"));
    // Stencil sets are kept as (comparison, pass, fail, depth-fail).
    const Lumaform::StateValue* both = state.stencil + PassState::kStencilSets;
    // Each stencil set takes four consecutive values, hence the factor of 4.
    const Lumaform::StateValue* front = both + 4 * PassState::kStencilFront;
    // Keywords are stored as numbers: "Equal" becomes 3 and "Replace" becomes 2. They come from
    // the general settings, while ZFailFront goes into the front set.
    EXPECT_EQ(both[PassState::kStencilComp].value, 3.0f);
    EXPECT_EQ(both[PassState::kStencilPass].value, 2.0f);
    EXPECT_EQ(front[PassState::kStencilZFail].name.index, id("_ZF"));

    // Values the fixed-function state and the texture stages read: 4 bytes a
    // value, 16 a texture or a whole vector; render-state names are not.
    const GpuProgramPropertyCollector& context = pass.GetProgramContext();
    // The context is walked in ascending order of name index, and the indices depend on what was
    // registered earlier in the process, so the expected list is sorted before comparing.
    std::vector<int> names;
    for (const auto& entry : context.names)
        names.push_back(entry.first);
    // "_Cull" and "_ZF" are absent, being render-state names. "_Ref" is present although it stands
    // in the stencil block, since the reference is not part of the state object.
    std::vector<int> expected = {id("_G"), id("_Cutoff"), id("_Ref"), id("_MainTex"), id("_Tint")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Three single values of 4 bytes and two entries of 16 make 44.
    EXPECT_EQ(context.byteTotal, 4 + 4 + 4 + 16 + 16);
    // The shader lists the render-state properties; _Cull has a default.
    EXPECT_EQ(shader->GetReferencedProperties().size(), 2u);
    EXPECT_TRUE(state.DependsOnProperties());
}

TEST_F(ShaderBuild, SubProgramsByPlatformString)
{
    // The trailing space in a platform name is significant: "gles " does not occur in "gles3 ",
    // whereas "gles" would. The fragment program lists two platforms in one string.
    const std::string text = R"(Shader "P" { SubShader { Pass {
        Program "vp" { SubProgram "gles " { "a" } SubProgram "gles3 " { "b" } SubProgram "metal " { "c" } }
        Program "fp" { SubProgram "gles gles3 " { "f" } } } } })";
    struct Case
    {
        GfxDeviceRenderer renderer;
        std::vector<const char*> tags;
        // The number of vertex variants kept out of the three. The Metal row keeps all of them
        // although only "gles " is accepted, so the accepted names do not filter on that renderer.
        int vertexVariants;
    } cases[] = {
        {kGfxRendererOpenGLES20, {"gles "}, 1},
        {kGfxRendererOpenGLES3x, {"gles ", "gles3 "}, 2},
        {kGfxRendererMetal, {"gles "}, 3},
    };
    for (const Case& c : cases)
    {
        // Has to come before the build, which is given the renderer type of the current device.
        UseDevice(c.renderer);
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        gles.platformTagCount = 0;
        for (const char* tag : c.tags)
            gles.platformTags[gles.platformTagCount++] = tag;
        RuntimeShaderPtr shader = Build(text);
        ASSERT_NE(shader, nullptr) << c.renderer << Messages();
        EXPECT_EQ(FirstPass(shader).GetState().GetProgram(kShaderVertex)->GetSubProgramCount(), c.vertexVariants)
            << c.renderer;
        // The next round deletes the device, and this shader's programs must be released while it
        // still exists.
        shader.reset();
    }
}

// The three ways to end with no shader differ in what they report: a warning, nothing with an
// explicit "Fallback Off", and just the parse error when the text itself is wrong.
TEST_F(ShaderBuild, NoSubShaderCanRun)
{
    LogCapture log;
    RuntimeShaderPtr shader = Build("Shader \"F\" { SubShader { Pass { } } }");
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(Messages(), "warning -1: No subshaders can run on this graphics card\n");
    // "Fallback Off" declares that having no usable subshader is acceptable, so the result is
    // still null but the warning is left out.
    shader = Build("Shader \"F\" { SubShader { Pass { } } Fallback Off }");
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(Messages(), "");
    // A parse with errors builds nothing.
    shader = Build("Shader \"F\" { SubShader { Pass { Program \"vp\" { SubProgram { \"a\" } } Program \"vp\" { "
                   "SubProgram { \"b\" } } } } }");
    EXPECT_EQ(shader, nullptr);
    // Only the absence of the warning is checked, as it would hide the real cause: the pass
    // declares "vp" twice.
    EXPECT_EQ(Messages().find("No subshaders"), std::string::npos);
}

// Following such a fallback would make the shader depend on itself, so the name is discarded with
// a warning before any look-up.
TEST_F(ShaderBuild, AFallbackToItsOwnNameIsIgnored)
{
    LogCapture log;
    RuntimeShaderPtr shader = Build("Shader \"Self\" { SubShader { " + PassWith("") + " } Fallback \"Self\" }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Messages(), "warning 0: can't fallback to the same shader name 'Self'\n");
    // The name is cleared, and so no "not found" line reaches the console either, although no
    // shader called "Self" is listed.
    EXPECT_EQ(shader->GetFallbackName(), "");
    EXPECT_EQ(shader->GetSubShaderCount(), 1);
    EXPECT_TRUE(log.console.empty());
}

// A variant with the SHADOWS_NATIVE keyword is dropped when the device lacks native shadow maps,
// while the plain one stays. The null renderer keeps both even without the capability.
TEST_F(ShaderBuild, NativeShadowVariantsNeedNativeShadowMaps)
{
    const std::string text = R"(Shader "S" { SubShader { Pass {
        Program "vp" { SubProgram "gles " { "plain" } SubProgram "gles " { Keywords { "SHADOWS_NATIVE" } "native" } }
        Program "fp" { SubProgram "gles " { "f" } } } } })";
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool native;
        int variants;
    } cases[] = {
        {kGfxRendererOpenGLES3x, false, 1},
        {kGfxRendererOpenGLES3x, true, 2},
        {kGfxRendererNull, false, 2},
    };
    for (const Case& c : cases)
    {
        UseDevice(c.renderer);
        // Set after the device is in place and before the build that reads it.
        GetGraphicsCaps().hasNativeShadowMaps = c.native;
        RuntimeShaderPtr shader = Build(text);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(FirstPass(shader).GetState().GetProgram(kShaderVertex)->GetSubProgramCount(), c.variants)
            << c.renderer << c.native;
        shader.reset();
    }
}

// Classifies a program by its text, so that a test can choose the outcome of each subprogram by
// writing "old", "skip" or anything else.
int OutdatedWhenOld(const char* text)
{
    if (std::strcmp(text, "old") == 0)
        return GpuProgram::kProgramOutdated;
    if (std::strcmp(text, "skip") == 0)
        return GpuProgram::kProgramSkip;
    return GpuProgram::kProgramLoad;
}

// Of the three vertex variants "old" is dropped with a log entry, "skip" is dropped silently and
// "new" is loaded, so a pass survives as long as one variant does.
TEST_F(ShaderBuild, OutdatedProgramsAreLoggedAndDroppedOneByOne)
{
    // The query is global. TearDown sets it back to null, so it does not reach the next test.
    SetLumaformProgramTypeQuery(&OutdatedWhenOld);
    const std::string text = R"(Shader "Old/One" { SubShader { Pass {
        Program "vp" { SubProgram "gles " { "old" } SubProgram "gles " { Keywords { "FOG_EXP" } "new" }
                       SubProgram "gles " { Keywords { "FOG_LINEAR" } "skip" } }
        Program "fp" { SubProgram "gles " { "f" } } } } })";
    // Entries from the set-up must not be counted in the single one expected below.
    scenetest::ClearLog();
    Shader* shader = MakeShader(text, false);
    ASSERT_TRUE(shader->IsSupported());
    Program* vertex = shader->GetParsedForm()->GetSubShader(0).GetPass(0)->GetState().GetProgram(kShaderVertex);
    ASSERT_EQ(vertex->GetSubProgramCount(), 1);
    // Tells which variant survived: the count alone would also be 1 if the wrong one had been
    // kept.
    EXPECT_TRUE(vertex->GetSubProgramAt(0)->GetKeywords().IsEnabled(kKeywordFogExp));
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Failed to create a shader variant in 'Old/One'. You probably have precompiled shader asset "
                              "from an old Quarn version.");
    EXPECT_EQ(log[0].mode, 512);
    // The entry carries the asset's ID, which ties the message to the shader that has to be
    // imported again.
    EXPECT_EQ(log[0].instanceID, shader->GetInstanceID());

    // Without an asset the shader is unknown.
    RuntimeShaderPtr built = Build(text);
    ASSERT_NE(built, nullptr);
    // Taking the log also empties it, so the entry of this build does not mix with that of the
    // next.
    ASSERT_EQ(scenetest::TakeLog().size(), 1u);
    ParsedShader* parsed = nullptr;
    // Calls the parser directly, without the post-load step that Build adds, so the entry must
    // come from the parse itself. The last argument is the asset, here null, which gives the
    // unknown name and an ID of 0.
    RuntimeShaderPtr anonymous(LumaformParseShader(text.c_str(), text.size(), m_Dependencies, false, parsed, m_Errors,
                                                   m_Device->GetRenderer(), nullptr));
    // The parse tree belongs to the caller, and the run-time shader does not need it any more:
    // Build deletes it even before the post-load step.
    QuarnDelete(parsed, kMemShader);
    const std::vector<scenetest::LogEntry> unknown = scenetest::TakeLog();
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(unknown[0].message.find("'<unknown shader>'"), std::string::npos);
    EXPECT_EQ(unknown[0].instanceID, 0);
}

TEST_F(ShaderBuild, ParametersConstantBuffersAndTheFirstVariantCompiled)
{
    // Values go to the constant buffer declared last before them. "_Color" and "_Xform" precede
    // any buffer and stay global, "_InOdd" belongs to "Odd" and "_InEven" to "Even".
    const std::string text = R"(Shader "C" { SubShader { Pass {
        Program "vp" {
          SubProgram "gles " {
            Vector 0 [_Color]
            Matrix 4 [_Xform]
            ConstBuffer "Odd" 52
            Vector 16 [_InOdd]
            ConstBuffer "Even" 32
            Float 0 [_InEven]
            BindCB "Odd" 1
            BindCB "OddOther" 5
            BindCB "Odd" 3
            SetTexture 0 [_MainTex] 2D 0
            "first" }
          SubProgram "gles " { Keywords { "FOG_EXP" } "second" } }
        Program "fp" { SubProgram "gles " { "f" } } } } })";
    RuntimeShaderPtr shader = Build(text);
    ASSERT_NE(shader, nullptr) << Messages();
    Pass& pass = FirstPass(shader);
    Program* vertex = pass.GetState().GetProgram(kShaderVertex);
    ASSERT_EQ(vertex->GetSubProgramCount(), 2);
    // After loading, just the first variant has a GPU program; the second exists with its keywords
    // but has not been compiled.
    EXPECT_NE(vertex->GetSubProgramAt(0)->GetGpuProgram(), nullptr);
    EXPECT_EQ(vertex->GetSubProgramAt(1)->GetGpuProgram(), nullptr);

    const GpuProgramParameters& params = vertex->GetSubProgramAt(0)->GetParams();
    ASSERT_EQ(params.GetConstantBuffers().size(), 2u);
    // 52 is rounded up to the next multiple of 16, which is 64, while the 32 of the other buffer
    // is kept.
    EXPECT_EQ(params.GetConstantBuffers()[0].size, 64);
    // "Odd" is bound to 1 and later to 3, and the last one counts. The binding for "OddOther"
    // matches no buffer: names are compared whole, not by their beginning.
    EXPECT_EQ(params.GetConstantBuffers()[0].bindIndex, 3);
    EXPECT_EQ(params.GetConstantBuffers()[0].valueParams.size(), 1u);
    EXPECT_EQ(params.GetConstantBuffers()[1].size, 32);
    // Never bound in the text, so it keeps -1.
    EXPECT_EQ(params.GetConstantBuffers()[1].bindIndex, -1);
    EXPECT_EQ(params.GetValueParams().size(), 2u);
    EXPECT_EQ(params.GetTextureParams().size(), 1u);
    // A program without bindings reads the vertex position.
    EXPECT_EQ(vertex->GetSubProgramAt(0)->GetChannels().GetSourceForTarget(0), 0);
    // The program's names entered the pass's context.
    EXPECT_EQ(pass.GetProgramContext().byteTotal, 16 + 68 + 16 + 16 + 16);
}
// Render-state values of any size, from the text or from material values,
// give defined descriptors: they are clamped in float first, huge values
// saturate (depth bias and stencil reference at the int32 range) and NaN
// takes the low bound.
TEST_F(ShaderBuild, HugeAndNaNRenderStateValuesGiveClampedDescriptors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A float cannot hold 2147483647; the nearest value is 2 to the power of 31, so this is what a
    // saturated depth bias reads as.
    const float kIntMax = 2147483648.0f;   // INT32_MAX as a float
    struct Case
    {
        const char* state;
        float value;   // of "_V", in the material's sheet
        // Rows without a Cull setting expect 2, the default. The named rows are clamped to the
        // range 0 to 2, with NaN giving 0.
        int cull;
        // Only the depth bias saturates. The slope bias is passed on as it is, so the first row
        // expects 1e20 there.
        float depthBias, slopeBias;
        int readMask, reference;
    } cases[] = {
        {"Offset 100000000000000000000, 100000000000000000000", 0, 2, kIntMax, 1e20f, 255, 0},
        {"Offset 1, -100000000000000000000", 0, 2, -kIntMax, 1, 255, 0},
        {"Offset 1, [_V]", nan, 2, -kIntMax, 1, 255, 0},
        {"Cull [_V]", 1e10f, 2, 0, 0, 255, 0},
        {"Cull [_V]", -1e10f, 0, 0, 0, 255, 0},
        {"Cull [_V]", nan, 0, 0, 0, 255, 0},
        {"Stencil { ReadMask [_V] }", 3e9f, 2, 0, 0, 255, 0},
        {"Stencil { ReadMask [_V] }", nan, 2, 0, 0, 0, 0},
        {"Stencil { Ref [_V] Comp Equal }", 1e20f, 2, 0, 0, 255, INT32_MAX},
        {"Stencil { Ref [_V] Comp Equal }", -1e20f, 2, 0, 0, 255, INT32_MIN},
        {"Stencil { Ref [_V] Comp Equal }", nan, 2, 0, 0, 255, INT32_MIN},
    };
    m_Device->takesMainThreadShaders = true;
    for (const Case& c : cases)
    {
        RuntimeShaderPtr shader = Build(std::string("Shader \"S\" { SubShader { ") + PassWith(c.state) + " } }");
        ASSERT_NE(shader, nullptr) << c.state << Messages();
        PassState& state = FirstPass(shader).GetState();
        Lumaform::PropertySheet sheet(kMemShader);
        // "_V" exists in this sheet alone. Rows that do not name it ignore the value, which is why
        // they can leave it at 0.
        sheet.SetFloat(FastPropertyName(FastPropertyName::GetOrRegisterIndex("_V")), c.value);
        const GfxRasterState raster = state.MakeRasterState(&sheet, &GetGlobalShaderProperties().GetSheet());
        EXPECT_EQ(raster.cullMode, c.cull) << c.state << " " << c.value;
        EXPECT_EQ(raster.depthBias, c.depthBias) << c.state << " " << c.value;
        EXPECT_EQ(raster.slopeScaledDepthBias, c.slopeBias) << c.state << " " << c.value;
        EXPECT_EQ(state.MakeStencilState(&sheet, &GetGlobalShaderProperties().GetSheet()).readMask, c.readMask) << c.state << " " << c.value;
        // Otherwise a call recorded in an earlier round or during the build could satisfy the
        // search below.
        m_Device->calls.clear();
        state.ApplyState(1, &sheet, GetGlobalShaderProperties(), nullptr, nullptr);
        // The reference is an argument of the device call and not part of the stencil descriptor,
        // so it is read from the recorded call. Rows without a stencil block still expect a call,
        // with 0.
        EXPECT_NE(std::find(m_Device->calls.begin(), m_Device->calls.end(),
                            "SetStencilState " + std::to_string(c.reference)),
                  m_Device->calls.end())
            << c.state << " " << c.value;
    }
}

// Records the sizes of the constant buffers the device is asked to make.
class ConstantBufferDevice : public RecordingGfxDevice
{
public:
    ConstantBufferDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x) {}
    // Notes the size and does not pass the call on, so the list holds exactly what was requested.
    void CreateConstantBuffer(int, int size) override { sizes.push_back(size); }
    std::vector<int> sizes;
};

// A constant buffer's size shares a 32-bit key with its name, in the upper
// 16 bits: sizes that do not fit once rounded up to 16 bytes (and negative
// ones) are refused with a message and never reach the device; the largest
// sizes that fit give the key of the built-in matrix in the buffer.
TEST_F(ShaderBuild, ConstantBufferSizesMustFitTheirKey)
{
    // Done by hand because UseDevice can only create the plain recording device. The old device is
    // unset before it is deleted, and m_Device must point to the new one so that TearDown deletes
    // it.
    SetGfxDevice(nullptr);
    QuarnDelete(m_Device, kMemGfxDevice);
    ConstantBufferDevice* device = QuarnNew<ConstantBufferDevice>(kMemGfxDevice);
    m_Device = device;
    m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
    SetGfxDevice(m_Device);
    struct Case
    {
        // Kept as text because it is pasted into the shader, and 100000000000 would not fit a
        // 32-bit integer.
        const char* size;
        // 65520 is 4095 times 16 and the largest size that fits 16 bits. 65521 would be rounded up
        // to 65536, which needs a 17th bit, so it is refused although it fits before rounding.
        int accepted;   // the rounded size, or -1 when refused
    } cases[] = {
        {"2147483647", -1}, {"65521", -1}, {"-16", -1}, {"100000000000", -1}, {"40000", 40000}, {"65520", 65520},
        {"33", 48},
    };
    const int cb = FastPropertyName::GetOrRegisterIndex("cb");
    for (const Case& c : cases)
    {
        // Cleared in every round, so that a refused size can be shown to have made no request at
        // all.
        device->sizes.clear();
        m_Errors.ClearParseMessages();
        RuntimeShaderPtr shader = Build(std::string(R"(Shader "C" { SubShader { Pass {
            Program "vp" { SubProgram "gles " { ConstBuffer "cb" )") + c.size + R"(
                Matrix 0 [glstate_matrix_mvp] Matrix 64 [_Other] "v" } }
            Program "fp" { SubProgram "gles " { "f" } } } } })");
        if (c.accepted < 0)
        {
            // A refused size fails the whole shader, not just the one program.
            EXPECT_EQ(shader, nullptr) << c.size;
            EXPECT_NE(Messages().find("Constant buffer 'cb' has a size of "), std::string::npos) << c.size << Messages();
            EXPECT_TRUE(device->sizes.empty()) << c.size;
            continue;
        }
        ASSERT_NE(shader, nullptr) << c.size << Messages();
        EXPECT_EQ(device->sizes, std::vector<int>{c.accepted}) << c.size;
        const GpuProgramParameters& params =
            FirstPass(shader).GetState().GetProgram(kShaderVertex)->GetSubProgramAt(0)->GetParams();
        ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
        EXPECT_EQ(params.GetConstantBuffers()[0].size, c.accepted);
        // Only "_Other" is an ordinary value. The built-in matrix goes into its own slot, which is
        // checked next.
        EXPECT_EQ(params.GetConstantBuffers()[0].valueParams.size(), 1u);
        // The name index sits in the lower 16 bits and the size above it. The arithmetic is
        // unsigned because 40000 shifted by 16 is 2621440000, beyond the range of a signed 32-bit
        // integer.
        EXPECT_EQ(uint32_t(params.GetBuiltinMatrixSlot(0).constantBufferWord),
                  uint32_t(cb) | uint32_t(c.accepted) << 16)
            << c.size;
    }
}
}  // namespace
