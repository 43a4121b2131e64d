/*
 * Checks which shader texts the current renderer accepts, which back end builds them, and how GLSL
 * text is split into its stage blocks. The fixture installs fake factories that note the text they
 * receive in gBuilt, so a test can see what was built without a real compiler. Use switches the
 * renderer and the OpenGL ES caps before each case. Those caps and the factories are shared state,
 * so the fixture puts the caps back and clears the factories after each test.
 */
#include "GfxTestHelpers.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"

namespace
{
class FakeProgram : public GpuProgram
{
public:
    // Sets the stage directly, as there is no source to derive it from.
    explicit FakeProgram(int stage) { m_ImplementedStage = stage; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Global because the factories are plain function pointers and cannot carry state of their own.
// Tests that check single cases must clear it between them.
std::vector<std::string> gBuilt;

// Receives the text with its tag already removed, while the Metal builder below gets the full
// text. The prefix added here tells the two apart in gBuilt.
GpuProgram* BuildGLSL(const char* source, GpuProgramCreationOutput&)
{
    gBuilt.push_back(std::string("glsl:") + source);
    return new FakeProgram(kShaderVertexFragment);
}

GpuProgram* BuildMetal(const char* source)
{
    gBuilt.push_back(std::string("metal:") + source);
    return new FakeProgram(kShaderFragment);
}

// A device of a renderer at an OpenGL ES level with compatibility flags.
class ProgramDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device is a member and so exists before SetUp runs. The caps are therefore saved
        // after its creation and restored before it is destroyed.
        m_SavedCaps = GetGraphicsCaps().gles;
        gBuilt.clear();
        GpuProgramFactories factories;
        factories.createGLSL = &BuildGLSL;
        factories.createMetal = &BuildMetal;
        SetGpuProgramFactories(factories);
    }
    void TearDown() override
    {
        GetGraphicsCaps().gles = m_SavedCaps;
        SetGpuProgramFactories(GpuProgramFactories());
    }
    void Use(GfxDeviceRenderer renderer, int level, bool es2 = false, bool es3 = false, bool es31 = false)
    {
        // Changes the renderer of the existing device, so one fixture can step through many
        // renderers.
        device.device->SetRendererForTest(renderer);
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        gles.deviceLevel = level;
        gles.hasES2Compatibility = es2;
        gles.hasES3Compatibility = es3;
        gles.hasES31Compatibility = es31;
    }
    // Creates, records what was built and destroys the program.
    bool Create(const char* text)
    {
        GpuProgramCreationOutput output;
        GpuProgram* program = device->CreateGpuProgram(text, output);
        // Also called when creation gave null, so DestroyGpuProgram has to accept that.
        device->DestroyGpuProgram(program);
        // The program is gone by now. Only whether the pointer was null is used, and nothing is
        // read through it.
        return program != nullptr;
    }

    ScopedRecordingDevice device;
    GraphicsCapsGLES m_SavedCaps;
};
}  // namespace

// Code 0 means accepted and 1 refused. Tags overlap, so longer ones must be matched first:
// "!!GLES31AEP" also begins with "!!GLES31" and "!!GLES3". At level 3 the AEP text is refused and
// the plain "!!GLES31" one accepted.
TEST_F(ProgramDeviceTest, SupportCodeByTagLevelAndCompatibility)
{
    const struct
    {
        GfxDeviceRenderer renderer;
        int level;
        bool es2, es3, es31;
        const char* text;
        // A 0 does not promise that a program can be built. Unknown and empty texts also give 0
        // here, yet creating a program from such texts fails.
        int code;
    } cases[] = {
        {kGfxRendererNull, 0, false, false, false, "!!GLSL anything", 0},
        {kGfxRendererNull, 0, false, false, false, "metal_vs", 0},
        {kGfxRendererOpenGLES3x, 2, true, true, true, "!!GLSL", 1},
        {kGfxRendererOpenGLES20, 1, false, false, false, "!!GLES3 x", 1},
        {kGfxRendererOpenGLES20, 1, false, true, false, "!!GLES3 x", 0},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "!!GLES x", 1},
        {kGfxRendererOpenGLES3x, 2, true, false, false, "!!GLES x", 1},
        {kGfxRendererOpenGLES20, 1, false, false, false, "!!GLES x", 0},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "!!GLES3 x", 0},
        {kGfxRendererOpenGLES3x, 3, false, false, false, "!!GLES31 x", 0},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "!!GLES31 x", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, true, "!!GLES31 x", 0},
        {kGfxRendererOpenGLES3x, 3, false, false, false, "!!GLES31AEP x", 1},
        {kGfxRendererOpenGLES3x, 4, false, false, false, "!!GLES31AEP x", 0},
        {kGfxRendererOpenGLES3x, 3, false, false, true, "!!GLES31AEP x", 0},
        {kGfxRendererMetal, 5, true, true, true, "!!GLES3 x", 1},
        {kGfxRendererOpenGLCore, 7, false, false, false, "!!GL3x x", 0},
        {kGfxRendererOpenGLES3x, 5, false, false, false, "!!GL3x x", 1},
        {kGfxRendererOpenGLCore, 11, false, false, false, "!!GL4x x", 1},
        {kGfxRendererOpenGLCore, 12, false, false, false, "!!GL4x x", 0},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "metal_fs x", 1},
        {kGfxRendererMetal, 0, false, false, false, "metal_fs x", 0},
        {kGfxRendererMetal, 0, false, false, false, "vs_4_0_level_9 x", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "sce_gs x", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "!!ARBvp1.0", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "3.0-!!ARBvp1.0", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "!!ARBfp1.0", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "3.0-!!ARBfp1.0", 1},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "something else", 0},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "", 0},
    };
    for (const auto& c : cases)
    {
        Use(c.renderer, c.level, c.es2, c.es3, c.es31);
        // The text alone does not identify a case, as several rows differ just in level or flags,
        // so the renderer and level are printed too.
        EXPECT_EQ(GpuProgram::IsSupportedProgramType(c.text), c.code)
            << c.text << " renderer " << c.renderer << " level " << c.level;
    }
}

// A text for another renderer or a higher level must yield no program and reach no builder. The
// tag is cut off exactly, so "!!GLES31 body" arrives as " body" and "!!GLES3#version 300 es"
// starts directly with its version line.
TEST_F(ProgramDeviceTest, CreateFromSourceBuildsTheRightBackEndOnce)
{
    const struct
    {
        GfxDeviceRenderer renderer;
        int level;
        bool es2, es3, es31;
        const char* text;
        const char* built;   // null: no program
    } cases[] = {
        {kGfxRendererOpenGLES20, 1, false, false, false, "!!GLES3#version 300 es", nullptr},
        {kGfxRendererOpenGLES20, 1, false, true, false, "!!GLES3#version 300 es", "glsl:#version 300 es"},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "!!GLES void main", nullptr},
        {kGfxRendererOpenGLES3x, 2, true, false, false, "!!GLES void main", "glsl: void main"},
        {kGfxRendererOpenGLES3x, 3, false, false, true, "!!GLES31 body", "glsl: body"},
        {kGfxRendererOpenGLES3x, 4, false, false, false, "!!GLES31AEP body", "glsl: body"},
        // An AEP text below its level is not rebuilt as a shorter tag.
        {kGfxRendererOpenGLES3x, 3, false, false, false, "!!GLES31AEP body", nullptr},
        {kGfxRendererOpenGLCore, 7, false, false, false, "!!GL3xcore", "glsl:core"},
        {kGfxRendererOpenGLCore, 7, false, false, false, "!!GL2xcore", "glsl:core"},
        {kGfxRendererOpenGLCore, 12, false, false, false, "!!GL4xcore", "glsl:core"},
        {kGfxRendererOpenGLCore, 11, false, false, false, "!!GL4xcore", nullptr},
        {kGfxRendererOpenGLES3x, 2, false, false, false, "metal_fs code", nullptr},
        {kGfxRendererMetal, 0, false, false, false, "metal_fs code", "metal:metal_fs code"},
        {kGfxRendererMetal, 0, true, true, true, "!!GLES3 x", nullptr},
        {kGfxRendererOpenGLES3x, 2, true, true, true, "!!GLSL x", nullptr},
        {kGfxRendererOpenGLES3x, 2, true, true, true, "ps_5_0 x", nullptr},
    };
    for (const auto& c : cases)
    {
        Use(c.renderer, c.level, c.es2, c.es3, c.es31);
        // Rows share the list, so without this the count of one would include the builds of
        // earlier rows.
        gBuilt.clear();
        LogCapture log;
        EXPECT_EQ(Create(c.text), c.built != nullptr) << c.text << " level " << c.level;
        if (c.built != nullptr)
        {
            // Stops here when nothing was built, because the next line reads the first entry.
            ASSERT_EQ(gBuilt.size(), 1u) << c.text;
            EXPECT_EQ(gBuilt[0], c.built);
        }
        else
            EXPECT_TRUE(gBuilt.empty()) << c.text;
        // A text that is known but does not fit the device is refused quietly. The warnings are
        // kept for texts without a known tag.
        EXPECT_TRUE(log.reports.empty()) << c.text;
    }
}

// The four texts take two routes: "!!error" prints one console line, and the other three each
// raise a warning.
TEST_F(ProgramDeviceTest, UntaggedTextsAreReported)
{
    Use(kGfxRendererOpenGLES3x, 2);
    LogCapture log;
    EXPECT_FALSE(Create("!!error"));
    EXPECT_FALSE(Create(""));
    EXPECT_FALSE(Create("abcdefghijkl"));
    EXPECT_FALSE(Create("short"));
    const std::vector<std::string> console = {"Shader had programs with errors, disabling subshader\n"};
    EXPECT_EQ(log.console, console);
    ASSERT_EQ(log.reports.size(), 3u);
    EXPECT_EQ(log.reports[0].message, "GpuProgram creation error: empty shader string");
    // The message quotes at most the first ten characters, so "abcdefghijkl" is cut after the j
    // and "short" appears whole.
    EXPECT_EQ(log.reports[1].message,
              "Failed to create a shader variant (starts with 'abcdefghij'). You probably have precompiled shader asset from an old Quarn version.");
    EXPECT_EQ(log.reports[2].message,
              "Failed to create a shader variant (starts with 'short'). You probably have precompiled shader asset from an old Quarn version.");
    for (const LogCapture::Report& report : log.reports)
        EXPECT_EQ(report.mode, LogModeWarning);
    EXPECT_TRUE(gBuilt.empty());
}

TEST(GpuProgram, BaseDefaultsAndCreationOutput)
{
    InitializeMemoryLabelIDs();
    FakeProgram program(-1);
    EXPECT_EQ(program.GetImplementedStage(), -1);
    EXPECT_TRUE(program.IsSupported());

    GpuProgramCreationOutput output;
    // The helper returns the new object and also stores it in the output, which is where the
    // checks below read it.
    ASSERT_NE(CreateGpuProgramParameters(output), nullptr);
    ASSERT_NE(CreateChannelAssigns(output), nullptr);
    EXPECT_EQ(output.parameters->GetValuesSize(), 0);
    EXPECT_TRUE(output.channelAssigns->IsEmpty());
    // Adds an entry so that the parameters own some content when they are destroyed.
    output.parameters->AddTextureParam(0, 0, "_MainTex", 2, nullptr);
    DestroyCreationOutput(output);
    // Both pointers must be reset, or the output would keep addresses of destroyed objects.
    EXPECT_EQ(output.parameters, nullptr);
    EXPECT_EQ(output.channelAssigns, nullptr);
}

// The body is the text between the define's name and its matching #endif, so it begins with the
// line break after the name. Several blocks are joined, and the remainder loses each block
// together with the line break after its #endif. In the first case "#if X" raises the depth to
// two, the first #endif lowers it to one and the second closes the block.
TEST(GlslDefines, StageBlocksAndRemainder)
{
    const struct
    {
        const char* source;
        const char* body;
        const char* remainder;
    } cases[] = {
        // Nested directives inside the block.
        {"A\n#ifdef VERTEX\nB\n#if X\nC\n#endif\n#endif\nD\n", "\nB\n#if X\nC\n#endif\n", "A\nD\n"},
        // A longer name that starts with the define is not the define.
        {"A\n#ifdef VERTEXLIT\nB\n#endif\nC\n", "", "A\n#ifdef VERTEXLIT\nB\n#endif\nC\n"},
        // Two blocks, text between and after them.
        {"x\n#ifdef VERTEX\nv1\n#endif\ny\n#ifdef VERTEX\nv2\n#endif\nz", "\nv1\n\nv2\n", "x\ny\nz"},
        // #ifdef and #ifndef open levels too.
        {"#ifdef VERTEX\t\n#ifndef Q\nq\n#endif\n#ifdef R\nr\n#endif\n#endif\n", "\t\n#ifndef Q\nq\n#endif\n#ifdef R\nr\n#endif\n", ""},
        // No closing #endif: the search stops.
        {"a\n#ifdef VERTEX\nb\n", "", "a\n#ifdef VERTEX\nb\n"},
        // Block at the very end of the text.
        {"a\n#ifdef VERTEX\nb\n#endif", "\nb\n", "a\n"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        // Old content shows whether the remainder is replaced or appended to. It must be replaced
        // even when the source is empty.
        std::string remainder = "stale";
        EXPECT_EQ(PreprocessGLSLDefines("VERTEX", c.source, &remainder), c.body) << c.source;
        EXPECT_EQ(remainder, c.remainder) << c.source;
        // The remainder is optional, and leaving it out must not change the body.
        EXPECT_EQ(PreprocessGLSLDefines("VERTEX", c.source, nullptr), c.body);
    }
}

TEST(GlslDefines, StagesSplitInTurnLeaveTheCommonPart)
{
    const std::string source =
        "#version 300 es\n#ifdef VERTEX\nvoid vs(){}\n#endif\n#ifdef FRAGMENT\nvoid fs(){}\n#endif\nuniform float u;\n";
    std::string rest;
    const std::string vertex = PreprocessGLSLDefines("VERTEX", source, &rest);
    std::string common;
    // Works on what the first pass left over. With the full source here, the vertex block would
    // remain in the common part.
    const std::string fragment = PreprocessGLSLDefines("FRAGMENT", rest, &common);
    EXPECT_EQ(vertex, "\nvoid vs(){}\n");
    EXPECT_EQ(fragment, "\nvoid fs(){}\n");
    EXPECT_EQ(common, "#version 300 es\nuniform float u;\n");
}

TEST(GlslDefines, ArrayUniformNames)
{
    // Starts as true, so the false results below prove that the flag is written on failure too.
    bool isArray = true;
    EXPECT_TRUE(IsArrayUniformName("lights[0]", 9, 1, &isArray));
    EXPECT_TRUE(isArray);
    EXPECT_FALSE(IsArrayUniformName("abc", 3, 1, &isArray));
    EXPECT_FALSE(isArray);
    // A bare "[0]" has no name in front of the suffix and is not an array.
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &isArray));
    // A size above one makes the name count as an array even without "[0]". The flag tells whether
    // the suffix was there, so the result is true and the flag false.
    EXPECT_TRUE(IsArrayUniformName("color", 5, 2, &isArray));
    EXPECT_FALSE(isArray);
    // The flag is optional and may be null.
    EXPECT_TRUE(IsArrayUniformName("u[0]", 4, 1, nullptr));
}
