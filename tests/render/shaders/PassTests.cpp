/*
 * Drives shader passes against a recording device and compares the descriptors, calls and chosen
 * programs that come out. State values, literal or read from a property sheet, are clamped into
 * descriptors, kept as state objects per key and applied together with programs and fixed-function
 * values. Choosing a sub-program can compile, drop and retry variants, and it falls back to the
 * programs of a registered error pass. The fixtures share global state such as capabilities,
 * keywords and pending queues, so derived fixtures call the base set-up first and the base
 * tear-down last.
 */
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/lighting/RenderSettings.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "scripting/MonoScriptCache.h"
#include "tests/render/shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include <cstring>

namespace
{
using Lumaform::Pass;
using Lumaform::PassState;
using Lumaform::Program;
using Lumaform::StateValue;
using Lumaform::SubProgram;

// The index -1 means that no property is named, so the value itself is used. With a property
// index, as in StateValue(0, factor.index), the value comes from a sheet.
StateValue Literal(float v) { return StateValue(v, -1); }

class PassTest : public shadertest::ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        m_SavedWordCount = GetGlobalShaderProperties().keywordWordCount;
        GetGlobalShaderProperties().keywordWordCount = 2;
        GetGlobalShaderProperties().keywords.Reset();
        m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
        m_Device->takesMainThreadShaders = true;
        // The queues are static and the tests check their exact sizes, so entries from earlier
        // work must go.
        Shader::ClearPendingShaderQueues();
        Lumaform::PassesOwnStencil = true;
    }
    void TearDown() override
    {
        for (Program* p : m_Programs)
            p->Release();
        Shader::SetErrorPass(nullptr);
        Shader::ClearPendingShaderQueues();
        Lumaform::PassesOwnStencil = true;
        GetGlobalShaderProperties().keywordWordCount = m_SavedWordCount;
        GetGraphicsCaps() = m_SavedCaps;
        ShaderTest::TearDown();
    }
    // A program of the stage with one sub-program per keyword set.
    Program* MakeProgram(int stage, std::initializer_list<ShaderKeywordSet> sets)
    {
        // An empty list gives a program without variants, which a state treats as invalid.
        Program* program = QuarnNew<Program>(kMemShader, int(sets.size()), stage);
        for (const ShaderKeywordSet& set : sets)
        {
            SubProgram* sub = QuarnNew<SubProgram>(kMemShader, "text", nullptr);
            sub->GetKeywords() = set;
            program->AddSubProgram(sub);
        }
        m_Programs.push_back(program);
        return program;
    }
    // Take calls.size() before an action and pass it here to get just the calls that the action
    // made.
    std::vector<std::string> CallsFrom(size_t first) const
    {
        return std::vector<std::string>(m_Device->calls.begin() + first, m_Device->calls.end());
    }

    GraphicsCaps m_SavedCaps;
    int m_SavedWordCount = 0;
    std::vector<Program*> m_Programs;
};

ShaderKeywordSet Keywords(std::initializer_list<int> indexes)
{
    ShaderKeywordSet set;
    for (int i : indexes)
        set.Enable(i);
    return set;
}

// --- Render state ---

TEST_F(PassTest, DescriptorsClampResolvedValues)
{
    PassState state;
    const FastPropertyName factor = Name("_PassTestFactor");
    // Set on the global sheet, which serves the lookup because no material sheet is passed below.
    // 12 is then clamped to the highest blend factor, 10.
    Global().SetFloat(factor, 12.0f);
    state.blend[PassState::kSrcBlend] = StateValue(0, factor.index);
    state.blend[PassState::kDstBlend] = Literal(-4);
    state.blend[PassState::kBlendOp] = Literal(-1);
    state.blend[PassState::kBlendOpAlpha] = Literal(40);
    state.blend[PassState::kColorMask] = Literal(31);
    state.blend[PassState::kAlphaTest] = Literal(9.7f);
    // An on/off value: 0.5 gives 1, so the number is compared with 0 and not cut to an integer
    // first.
    state.depth[PassState::kDepthWrite] = Literal(0.5f);
    state.depth[PassState::kDepthFunc] = Literal(-2);
    state.raster[PassState::kCullMode] = Literal(7);
    // The depth bias is cut towards zero, to -3, while the slope bias keeps its fraction.
    state.raster[PassState::kDepthBias] = Literal(-3.9f);
    state.raster[PassState::kSlopeDepthBias] = Literal(1.25f);
    state.stencil[PassState::kStencilReadMask] = Literal(511);
    // The masks keep their low eight bits: 511 and -1 both become 255. A clamp would have turned
    // -1 into 0.
    state.stencil[PassState::kStencilWriteMask] = Literal(-1);
    state.blend[PassState::kAlphaToMask] = Literal(0.25f);

    const GfxBlendState blend = state.MakeBlendState(nullptr, &Global());
    EXPECT_EQ(blend.alphaToMask, 1) << "any non-zero value turns it on";
    EXPECT_EQ(blend.srcBlend, 10);
    EXPECT_EQ(blend.dstBlend, 0);
    EXPECT_EQ(blend.blendOp, 0);
    EXPECT_EQ(blend.blendOpAlpha, 35);
    EXPECT_EQ(blend.renderTargetWriteMask, 15u);
    EXPECT_EQ(blend.alphaTest, 8);
    const GfxDepthState depth = state.MakeDepthState(nullptr, &Global());
    EXPECT_EQ(depth.depthWrite, 1);
    EXPECT_EQ(depth.depthFunc, 0);
    const GfxRasterState raster = state.MakeRasterState(nullptr, &Global());
    EXPECT_EQ(raster.cullMode, 2);
    EXPECT_EQ(raster.depthBias, -3.0f);
    EXPECT_EQ(raster.slopeScaledDepthBias, 1.25f);
    const GfxStencilState stencil = state.MakeStencilState(nullptr, &Global());
    EXPECT_EQ(stencil.readMask, 255);
    EXPECT_EQ(stencil.writeMask, 255);
    EXPECT_EQ(stencil.stencilEnable, 0);   // every set is the default
    EXPECT_EQ(stencil.stencilFuncFront, 8);
}

// A state can carry one set for both faces plus one for each face. The values are distinct, so a
// result names the set it came from: 3/2 is the shared set, 4/1 the front and 5/7 the back.
TEST_F(PassTest, StencilSetsFollowTheCullMode)
{
    auto setOf = [](PassState& s, int set, float comp, float pass) {
        // A set takes four slots counted from kStencilSets, so the pass operation of set 1 sits at
        // kStencilSets + 4 + kStencilPass.
        s.stencil[PassState::kStencilSets + set * 4 + PassState::kStencilComp] = Literal(comp);
        s.stencil[PassState::kStencilSets + set * 4 + PassState::kStencilPass] = Literal(pass);
    };
    struct Case
    {
        bool both;
        int cull;
        int frontComp, frontPass, backComp, backPass;
    } cases[] = {
        // Both-faces set given: off uses it for both faces, front culling
        // gives front faces the front set, back culling back faces the back set.
        {true, 0, 3, 2, 3, 2},
        {true, 1, 4, 1, 3, 2},
        {true, 2, 3, 2, 5, 7},
        // Without it each face takes its own set.
        {false, 0, 4, 1, 5, 7},
    };
    for (const Case& c : cases)
    {
        PassState state;
        if (c.both)
            setOf(state, PassState::kStencilBoth, 3, 2);
        setOf(state, PassState::kStencilFront, 4, 1);
        setOf(state, PassState::kStencilBack, 5, 9);   // pass operation clamps to 7
        state.raster[PassState::kCullMode] = Literal(float(c.cull));
        const GfxStencilState s = state.MakeStencilState(nullptr, nullptr);
        EXPECT_EQ(s.stencilEnable, 1);
        EXPECT_EQ(s.stencilFuncFront, c.frontComp) << c.both << c.cull;
        EXPECT_EQ(s.stencilPassOpFront, c.frontPass) << c.both << c.cull;
        EXPECT_EQ(s.stencilFuncBack, c.backComp) << c.both << c.cull;
        EXPECT_EQ(s.stencilPassOpBack, c.backPass) << c.both << c.cull;
    }
}

// State objects are cached per key. While no property is involved the caller's key is used as it
// is; once the state depends on a property, the key is a hash of the current values and the
// caller's key no longer decides.
TEST_F(PassTest, StateObjectsAreKeptPerKeyAndPropertyDependentPassesRehash)
{
    PassState state;
    state.GetOrCreateStateObjects(0, nullptr, &Global());
    state.GetOrCreateStateObjects(0, nullptr, &Global());
    EXPECT_EQ(state.GetStateObjects().size(), 1u);

    // An unknown key applies the first entry and makes none.
    GlobalShaderProperties& props = GetGlobalShaderProperties();
    state.ApplyState(1234, nullptr, props, nullptr, nullptr);
    EXPECT_EQ(state.GetStateObjects().size(), 1u);

    // A cull mode named by a property the shader does not declare: the key is
    // recomputed from the sheets at every draw.
    const FastPropertyName cull = Name("_PassTestCull");
    state.raster[PassState::kCullMode] = StateValue(0, cull.index);
    LabelledVector<FastPropertyName> shaderWide{LabelledAllocator<FastPropertyName>(kMemShader)};
    Lumaform::PropertySheet shaderSheet(kMemShader);
    state.CollectReferencedProperties(&shaderSheet, shaderWide);
    EXPECT_TRUE(state.DependsOnProperties());
    ASSERT_EQ(shaderWide.size(), 1u);
    EXPECT_EQ(shaderWide[0], cull);

    // The third value repeats the first, so it finds an existing entry. Together with the entry
    // for key 0 that makes three, not four.
    for (float value : {1.0f, 2.0f, 1.0f})
    {
        Global().SetFloat(cull, value);
        state.ApplyState(0, nullptr, props, nullptr, nullptr);
    }
    ASSERT_EQ(state.GetStateObjects().size(), 3u);
    EXPECT_EQ(state.GetStateObjects()[1].key, Lumaform::ComputeReferencedPropertiesHash(state.GetReferencedProperties(), nullptr, &Global()));
    const float one = 1.0f;
    EXPECT_EQ(state.GetStateObjects()[1].key, int32_t(ComputeMurmurHash2(&one, 4, 0x9747B28C)));

    // A property the shader declares as a float does not make the state depend.
    shaderSheet.SetFloat(cull, 0.0f);
    // The declaration makes the difference, not the value: with the float in the sheet, the same
    // cull mode no longer forces the key to be recomputed per draw. The name collected earlier
    // stays in the list.
    state.CollectReferencedProperties(&shaderSheet, shaderWide);
    EXPECT_FALSE(state.DependsOnProperties());
    EXPECT_EQ(shaderWide.size(), 1u);
    EXPECT_EQ(Lumaform::ComputeReferencedPropertiesHash(LabelledVector<FastPropertyName>(LabelledAllocator<FastPropertyName>(kMemShader)), nullptr, &Global()), 0);
}

TEST_F(PassTest, ApplyingAPassRecordsProgramsFixedFunctionValuesAndState)
{
    PassState state;
    state.GetOrCreateStateObjects(0, nullptr, &Global());
    // A fractional stencil reference is cut to 3, as the last recorded call shows.
    state.stencilReference = Literal(3.7f);
    state.fogMode = 2;
    state.lighting = true;
    GlobalShaderProperties& props = GetGlobalShaderProperties();

    size_t first = m_Device->calls.size();
    EXPECT_EQ(state.ApplyState(0, nullptr, props, nullptr, nullptr), nullptr);
    // The order is part of the expectation. Without a vertex program the result is null and the
    // fixed-function calls come between the programs and the state objects; SetMaterial is there
    // because the pass is lit.
    EXPECT_EQ(CallsFrom(first), (std::vector<std::string>{"SetShadersMainThread 0 0 0 0 0 0", "EnableFog 2", "SetStateFlags 100",
                                                         "SetMaterial", "SetColor", "SetBlendState", "SetDepthState",
                                                         "SetRasterState", "SetStencilState 3"}));

    // Unlit, no fog, stencil owned by the render loop.
    state.fogMode = 0;
    state.lighting = false;
    // SetStencilReference now takes the place of SetStencilState, so the pass sends its reference
    // and leaves the rest of the stencil state alone.
    Lumaform::PassesOwnStencil = false;
    first = m_Device->calls.size();
    state.ApplyState(0, nullptr, props, nullptr, nullptr);
    EXPECT_EQ(CallsFrom(first), (std::vector<std::string>{"SetShadersMainThread 0 0 0 0 0 0", "DisableFog", "SetStateFlags 000",
                                                         "SetColor", "SetBlendState", "SetDepthState", "SetRasterState",
                                                         "SetStencilReference 3"}));

    // Mode -1 takes the scene's current fog mode.
    state.fogMode = -1;
    RenderSettings::SetCurrentFogMode(3);
    first = m_Device->calls.size();
    state.ApplyState(0, nullptr, props, nullptr, nullptr);
    // Put back straight after the draw because the setting is static. The next draw then shows
    // that the mode is read anew when a state is applied.
    RenderSettings::SetCurrentFogMode(0);
    EXPECT_EQ(CallsFrom(first)[1], "EnableFog 3");
    first = m_Device->calls.size();
    state.ApplyState(0, nullptr, props, nullptr, nullptr);
    EXPECT_EQ(CallsFrom(first)[1], "DisableFog");

    // With a vertex program the result is its channel assignments and no
    // fixed-function value is set.
    Program* vertex = MakeProgram(kShaderVertex, {Keywords({})});
    state.SetProgram(kShaderVertex, vertex);
    // Gives the sub-program a channel list of its own; the pointer returned below must be this
    // list and not a copy.
    vertex->GetSubProgramAt(0)->GetChannels().Bind(0, 0);
    first = m_Device->calls.size();
    EXPECT_EQ(state.ApplyState(0, nullptr, props, nullptr, nullptr), &vertex->GetSubProgramAt(0)->GetChannels());
    EXPECT_EQ(CallsFrom(first), (std::vector<std::string>{"SetShadersMainThread 0 1 0 0 0 0", "SetBlendState", "SetDepthState",
                                                         "SetRasterState", "SetStencilReference 3"}));
}

// A row first passes with the listed capabilities on and then fails with its own one switched off,
// so the refusal can be traced to that flag.
TEST_F(PassTest, BlendSupportFollowsTheCapabilities)
{
    struct Case
    {
        int src, dst, srcA, dstA, op, opA;
        bool GraphicsCaps::*cap;   // needed capability, null when none
    } cases[] = {
        {3, 0, 3, 0, 0, 0, &GraphicsCaps::hasBlendSrcDstColor},
        {1, 4, 1, 4, 0, 0, &GraphicsCaps::hasBlendSrcDstColor},
        {1, 0, 5, 0, 0, 0, &GraphicsCaps::hasSeparateAlphaBlend},
        {1, 0, 1, 0, 2, 2, &GraphicsCaps::hasBlendSub},
        {1, 0, 1, 0, 4, 4, &GraphicsCaps::hasBlendMinMax},
        {1, 0, 1, 0, 7, 7, &GraphicsCaps::hasBlendLogicOps},
        {1, 0, 1, 0, 22, 22, &GraphicsCaps::hasBlendAdvanced},
        {1, 0, 1, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        PassState state;
        const float values[] = {float(c.src), float(c.dst), float(c.srcA), float(c.dstA), float(c.op), float(c.opA)};
        // Slots 0 to 5 are filled by position, so the order of the array has to match the order of
        // the blend slots in PassState.
        for (int i = 0; i < 6; ++i)
            state.blend[i] = Literal(values[i]);
        state.blend[PassState::kColorMask] = Literal(15);
        state.GetOrCreateStateObjects(0, nullptr, nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendSrcDstColor = caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendMinMax = true;
        caps.hasBlendLogicOps = caps.hasBlendAdvanced = true;
        EXPECT_TRUE(state.IsBlendSupported()) << c.src << " " << c.op;
        // Dereferencing a null member pointer is undefined, so the row without a needed capability
        // skips this part. Being the last row, it also leaves the flags on for the mixed state
        // below, whose refusal is then due to the unequal operations.
        if (c.cap != nullptr)
        {
            caps.*c.cap = false;
            EXPECT_FALSE(state.IsBlendSupported()) << c.src << " " << c.op;
        }
    }
    // Advanced operations must be equal on both sides.
    PassState mixed;
    mixed.blend[PassState::kBlendOp] = Literal(22);
    mixed.blend[PassState::kBlendOpAlpha] = Literal(0);
    mixed.GetOrCreateStateObjects(0, nullptr, nullptr);
    EXPECT_FALSE(mixed.IsBlendSupported());

    PassState invalid;
    // A program with no variants makes the state invalid, and that is enough for a refusal even
    // though the capabilities are on.
    invalid.SetProgram(kShaderVertex, MakeProgram(kShaderVertex, {}));
    EXPECT_TRUE(invalid.IsInvalid());
    EXPECT_FALSE(invalid.IsBlendSupported());
}

// --- Sub-program selection ---

class SelectionTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        errorPass = QuarnNew<Pass>(kMemShader, Pass::kNormal);
        Program* errorVertex = MakeProgram(kShaderVertex, {Keywords({})});
        Program* errorFragment = MakeProgram(kShaderFragment, {Keywords({})});
        // Compiled programs are supplied up front, so falling back on them creates nothing. The
        // fallback works while the device refuses creation, and the count of created programs is
        // not disturbed.
        errorVertex->GetSubProgramAt(0)->SetGpuProgram(new RecordingGfxDevice::TestGpuProgram(true));
        errorFragment->GetSubProgramAt(0)->SetGpuProgram(new RecordingGfxDevice::TestGpuProgram(true));
        errorPass->GetState().SetProgram(kShaderVertex, errorVertex);
        errorPass->GetState().SetProgram(kShaderFragment, errorFragment);
        Shader::SetErrorPass(errorPass);
    }
    void TearDown() override
    {
        errorPass->Release();
        PassTest::TearDown();
    }
    bool ChoseErrorPrograms(SubProgram* const chosen[6]) const
    {
        return chosen[kShaderVertex] == errorPass->GetState().GetProgram(kShaderVertex)->GetSubProgramAt(0) &&
               chosen[kShaderFragment] == errorPass->GetState().GetProgram(kShaderFragment)->GetSubProgramAt(0);
    }
    Pass* errorPass = nullptr;
};

TEST_F(SelectionTest, AnExhaustedSearchTakesTheErrorShadersPrograms)
{
    // Twelve variants that all fail to compile: nine restarts, then the search
    // gives up.
    Program* fragment = MakeProgram(kShaderFragment, {});
    for (int i = 0; i < 12; ++i)
    {
        SubProgram* sub = QuarnNew<SubProgram>(kMemShader, "text", nullptr);
        sub->GetKeywords() = Keywords({40 + i});
        fragment->AddSubProgram(sub);
    }
    PassState state;
    state.SetProgram(kShaderFragment, fragment);
    // Enables the keyword of each variant, 40 to 51, so the search has another match to try after
    // a removal.
    for (int i = 0; i < 12; ++i)
        GetGlobalShaderProperties().keywords.Enable(40 + i);
    m_Device->programCreation = RecordingGfxDevice::kCreateNone;
    const int before = m_Device->programsCreated;
    SubProgram* chosen[6];
    state.SelectSubPrograms(nullptr, nullptr, chosen, GetGlobalShaderProperties());
    // The first attempt plus nine restarts make ten creations. Each failure removes one variant,
    // which leaves 12 - 10 = 2.
    EXPECT_EQ(m_Device->programsCreated - before, 10);
    EXPECT_TRUE(ChoseErrorPrograms(chosen));
    EXPECT_EQ(fragment->GetSubProgramCount(), 2);   // the ten failures are gone
    // Restarts happened, so the shader's subshaders are checked again.
    EXPECT_EQ(Shader::GetSubShaderCheckQueue().size(), 1u);
    EXPECT_TRUE(Shader::GetErrorShaderQueue().empty());
}

// Keyword 3 selects the first variant, whose program the device reports as unsupported. It is
// removed, and the restarted search settles on the plain variant, which is compiled already.
TEST_F(SelectionTest, ARestartRemovesFailingVariantsAndKeepsAUsableChoice)
{
    Program* fragment = MakeProgram(kShaderFragment, {Keywords({3}), Keywords({})});
    PassState state;
    state.SetProgram(kShaderFragment, fragment);
    GetGlobalShaderProperties().keywords = Keywords({3});
    fragment->GetSubProgramAt(1)->SetGpuProgram(new RecordingGfxDevice::TestGpuProgram(true));
    m_Device->programCreation = RecordingGfxDevice::kCreateUnsupported;
    SubProgram* chosen[6];
    state.SelectSubPrograms(nullptr, nullptr, chosen, GetGlobalShaderProperties());
    ASSERT_EQ(fragment->GetSubProgramCount(), 1);
    EXPECT_EQ(chosen[kShaderFragment], fragment->GetSubProgramAt(0));
    EXPECT_FALSE(state.IsInvalid());
    // A usable variant was found, so neither queue gets an entry. The count of 1 further down
    // therefore belongs to the lost state alone.
    EXPECT_TRUE(Shader::GetSubShaderCheckQueue().empty());
    EXPECT_TRUE(Shader::GetErrorShaderQueue().empty());

    // A restart that leaves a program without variants makes the state
    // invalid and the error shader draws.
    Program* only = MakeProgram(kShaderFragment, {Keywords({3})});
    PassState lost;
    lost.SetProgram(kShaderFragment, only);
    lost.SelectSubPrograms(nullptr, nullptr, chosen, GetGlobalShaderProperties());
    EXPECT_TRUE(lost.IsInvalid());
    EXPECT_TRUE(ChoseErrorPrograms(chosen));
    EXPECT_EQ(Shader::GetSubShaderCheckQueue().size(), 1u);
}

TEST_F(SelectionTest, ACombinedProgramWithoutAVertexProgramTakesTheErrorShadersPrograms)
{
    Program* fragment = MakeProgram(kShaderFragment, {Keywords({})});
    // The GPU program covers both stages but is attached to the fragment stage, with no vertex
    // program in the state. Nothing failed to compile and no restart took place, so the shader
    // goes to the error-shader queue and not to the subshader check.
    fragment->GetSubProgramAt(0)->SetGpuProgram(new RecordingGfxDevice::TestGpuProgram(true, kShaderVertexFragment));
    PassState state;
    state.SetProgram(kShaderFragment, fragment);
    SubProgram* chosen[6];
    state.SelectSubPrograms(nullptr, nullptr, chosen, GetGlobalShaderProperties());
    EXPECT_TRUE(ChoseErrorPrograms(chosen));
    EXPECT_EQ(Shader::GetErrorShaderQueue().size(), 1u);
    EXPECT_TRUE(Shader::GetSubShaderCheckQueue().empty());
}

// --- Passes ---

class PassObjectTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        pass = QuarnNew<Pass>(kMemShader, Pass::kNormal);
        pass->GetName() = "Base";
        // Both names appear in the refusal messages: 'Test/Shader' in front, and 'Base' where a
        // message speaks of the pass.
        CurrentShaderName = "Test/Shader";
    }
    void TearDown() override
    {
        pass->Release();
        PassTest::TearDown();
    }
    Pass* pass = nullptr;
};

// ComputeLightMode turns tags into stored values, so it has to run again after a tag changes.
// Without a light-mode tag the mode depends on lighting: always when unlit, vertex when lit.
TEST_F(PassObjectTest, LightModeAndSoftVegetationComeFromTheTags)
{
    pass->ComputeLightMode();
    EXPECT_EQ(pass->GetLightMode(), kPassAlways);
    pass->GetState().lighting = true;
    pass->ComputeLightMode();
    EXPECT_EQ(pass->GetLightMode(), kPassVertex);

    // Matches in spite of the lower case, so tag names are compared without regard to case.
    pass->GetTags()[kShaderTagLightMode] = ShaderTagNameToID("forwardbase");
    pass->ComputeLightMode();
    EXPECT_EQ(pass->GetLightMode(), kPassForwardBase);
    EXPECT_FALSE(pass->IsShadowPass());
    pass->GetTags()[kShaderTagLightMode] = kShaderTagShadowCaster;
    // Changes without another ComputeLightMode, so the shadow check reads the tag itself.
    EXPECT_TRUE(pass->IsShadowPass());

    LogCapture log;
    pass->GetTags()[kShaderTagLightMode] = ShaderTagNameToID("Sideways");
    pass->ComputeLightMode();
    // Lighting is still on, yet an unknown mode falls back to always and not to vertex.
    EXPECT_EQ(pass->GetLightMode(), kPassAlways);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message, "Invalid lightMode: Sideways");

    EXPECT_FALSE(pass->GetSoftVegetation());
    pass->GetTags()[kShaderTagRequireOptions] = ShaderTagNameToID("softvegetation");
    pass->ComputeLightMode();
    EXPECT_TRUE(pass->GetSoftVegetation());
}

TEST_F(PassObjectTest, SupportChecksPrintWhyAPassIsRefused)
{
    GetGraphicsCaps().hasFixedFunction = true;
    pass->GetState().GetOrCreateStateObjects(0, nullptr, nullptr);
    std::vector<ParsedTextureStage> stages(5);
    struct Case
    {
        int stages;
        bool fixedFunction;
        bool refuseCombiners;
        bool supported;
        const char* console;
    } cases[] = {
        {5, true, false, false, "Unsupported: 'Test/Shader' - Too many SetTexture combiners used (maximum is 4)\n"},
        {1, false, false, false, "Unsupported: 'Test/Shader' - Pass 'Base' has no shader programs (Fixed-Function not supported)\n"},
        {1, true, true, false, "Unsupported: 'Test/Shader' - Invalid texture combiner\n"},
        {4, true, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        pass->SetTextureStages(stages.data(), c.stages);
        GetGraphicsCaps().hasFixedFunction = c.fixedFunction;
        m_Device->refuseTextureCombiners = c.refuseCombiners;
        LogCapture log;
        EXPECT_EQ(pass->IsSupported(nullptr), c.supported) << c.stages;
        if (c.console == nullptr)
            EXPECT_TRUE(log.console.empty());
        else
        {
            // The warning arrives in two writes, the common prefix and then the text for this
            // shader.
            ASSERT_EQ(log.console.size(), 2u);
            EXPECT_EQ(log.console[0], "WARNING: Shader ");
            EXPECT_EQ(log.console[1], c.console);
        }
    }
    // Combiners are built once.
    const int built = m_Device->combinersCreated;
    // The last row has built combiners, and a second check must reuse them. The same count also
    // shows further down that the grab pass builds none.
    EXPECT_TRUE(pass->IsSupported(nullptr));
    EXPECT_EQ(m_Device->combinersCreated, built);

    // Placeholders never run; grab passes need render textures and build no
    // combiners.
    Pass* placeholder = QuarnNew<Pass>(kMemShader, Pass::kPlaceholder);
    EXPECT_FALSE(placeholder->IsSupported(nullptr));
    placeholder->Release();
    Pass* grab = QuarnNew<Pass>(kMemShader, Pass::kGrab);
    GetGraphicsCaps().hasRenderTextures = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    GetGraphicsCaps().hasRenderTextures = true;
    EXPECT_TRUE(grab->IsSupported(nullptr));
    EXPECT_FALSE(grab->GetTextureCombiners().IsValid());
    EXPECT_EQ(m_Device->combinersCreated, built);
    EXPECT_EQ(grab->ApplyPass(0, nullptr, GetGlobalShaderProperties(), nullptr), nullptr);
    grab->Release();
}

// Stage i reads its coordinates from target 4 + i, and target 3 is a generic slot that is resolved
// here. The cases differ in who supplies the channels: nobody, a binding made beforehand, or a
// pass with a vertex program.
TEST_F(PassObjectTest, FixedFunctionChannels)
{
    std::vector<ParsedTextureStage> stages(2);
    stages[0].texture = Name("_PassTestMain");
    stages[1].texture = Name("_PassTestDetail");
    pass->SetTextureStages(stages.data(), 2);

    // Fresh: position, normal when lit, color with color material, and the
    // first texture coordinate for every stage.
    pass->GetState().lighting = true;
    pass->GetState().colorMaterialMode = 1;
    pass->SetupFixedFunctionChannels(nullptr);
    // Arguments are source, then target: source 3 feeds targets 4 and 5, one for each of the two
    // stages.
    ChannelAssigns expected;
    expected.Bind(0, 0);
    expected.Bind(1, 2);
    expected.Bind(2, 1);
    expected.Bind(3, 4);
    expected.Bind(3, 5);
    EXPECT_TRUE(pass->GetChannels() == expected);

    // Bound channels: the generic texture coordinate goes to the stages whose
    // texture the sheet has.
    Pass* bound = QuarnNew<Pass>(kMemShader, Pass::kNormal);
    bound->SetTextureStages(stages.data(), 2);
    bound->GetChannels().Bind(5, 3);
    Lumaform::PropertySheet sheet(kMemShader);
    // The sheet has the second stage's texture but not the first's, so source 5 moves from target
    // 3 to target 5 and target 4 stays unbound. Position is bound as well, though it was not bound
    // by hand.
    sheet.GetOrCreateTexEnv(stages[1].texture);
    bound->SetupFixedFunctionChannels(&sheet);
    EXPECT_EQ(bound->GetChannels().GetSourceForTarget(3), ChannelAssigns::kUnbound);
    EXPECT_EQ(bound->GetChannels().GetSourceForTarget(4), ChannelAssigns::kUnbound);
    EXPECT_EQ(bound->GetChannels().GetSourceForTarget(5), 5);
    EXPECT_EQ(bound->GetChannels().GetSourceForTarget(0), 0);
    bound->Release();

    // With a vertex program only the generic input is dropped.
    Pass* programmed = QuarnNew<Pass>(kMemShader, Pass::kNormal);
    // No position channel is added when there is a vertex program: target 0 stays unbound, unlike
    // in the case before.
    programmed->GetState().SetProgram(kShaderVertex, MakeProgram(kShaderVertex, {Keywords({})}));
    programmed->GetChannels().Bind(5, 3);
    programmed->SetupFixedFunctionChannels(&sheet);
    EXPECT_EQ(programmed->GetChannels().GetSourceForTarget(3), ChannelAssigns::kUnbound);
    EXPECT_EQ(programmed->GetChannels().GetSourceForTarget(0), ChannelAssigns::kUnbound);
    programmed->Release();
}

TEST_F(PassObjectTest, NormalPassBindsCombinersWithoutAFragmentProgram)
{
    GetGraphicsCaps().hasFixedFunction = true;
    pass->GetState().GetOrCreateStateObjects(0, nullptr, nullptr);
    pass->SetupFixedFunctionChannels(nullptr);
    // With no vertex program the state has no channels to offer, and the pass returns the ones
    // prepared by SetupFixedFunctionChannels.
    EXPECT_EQ(pass->ApplyPass(0, nullptr, GetGlobalShaderProperties(), nullptr), &pass->GetChannels());

    GetGraphicsCaps().has3DTextures = false;
    // Two-dimensional textures pass without the capability; 3D ones follow the flag as it is at
    // the time of the call.
    EXPECT_TRUE(Lumaform::IsCombinerTextureDimensionSupported(2));
    EXPECT_FALSE(Lumaform::IsCombinerTextureDimensionSupported(3));
    GetGraphicsCaps().has3DTextures = true;
    EXPECT_TRUE(Lumaform::IsCombinerTextureDimensionSupported(3));
}
}  // namespace
