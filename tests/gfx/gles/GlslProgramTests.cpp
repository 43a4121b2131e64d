/*
 * Builds small GLSL programs from one combined text and checks how that text is cut into stages,
 * compiled, linked, drawn with and kept in an on-disk binary cache. The plain tests call the text
 * helpers without a device; the fixture tests create a device first, because building needs its GL
 * context and capabilities. Build hands an untagged text straight to the creation function, while
 * the drawing test gives the tagged text to the device. Several tests alter the global graphics
 * capabilities or install a write fault around a build, so the order of change, build and restore
 * matters.
 */
#include "QuadDrawTest.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "platform/ios/FileManager.h"
#include "render/shaders/FastPropertyName.h"
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// A common part (the version line) and vertex and fragment blocks; the
// fragment colour is the vertex colour times _Tint.
const char* const kTintedText =
    "!!GLES3\n"
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "in highp vec4 _glesVertex;\n"
    "in lowp vec4 _glesColor;\n"
    "out lowp vec4 vColor;\n"
    "void main() { vColor = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "in lowp vec4 vColor;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vColor * _Tint; }\n"
    "#endif\n";

// The same program for OpenGL ES 2.0 texts (the part after the tag).
std::string Level1Text(const char* fragmentPrecision)
{
    // The #define gives the fragment block a header of preprocessor lines, which shows whether
    // something is inserted before or after such lines. The argument is a whole line with its
    // newline, or empty, in which case main follows the #define directly.
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "#define ONE 1.0\n") +
           fragmentPrecision +
           "void main() { gl_FragColor = vec4(ONE); }\n"
           "#endif\n";
}

// GL hands back the text last given to glShaderSource, so a test sees what the build passed to the
// driver after its own insertions and renames.
std::string ShaderSource(GLESApi& api, uint32_t shader)
{
    // Stays 0 if GL rejects the shader name, since a failed query leaves its output alone; the
    // result is then an empty string.
    GLint length = 0;
    api.gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The reported length counts the terminating null and is 0 for a shader without source, so one
    // byte is the least that keeps strlen below inside the buffer.
    std::string text(size_t(std::max(length, 1)), '\0');
    api.gl.glGetShaderSource(shader, length, nullptr, text.data());
    // Drops the terminating null, which would otherwise make the string unequal to the expected
    // literal.
    text.resize(strlen(text.c_str()));
    return text;
}

// Keeps the programs and creation outputs that tests make, so that they are released even when a
// failed assertion leaves the test early.
class GlslProgramTest : public QuadDrawTest
{
protected:
    void TearDown() override
    {
        // Goes first because the cleanup uses m_Device, which belongs to the base fixture.
        DestroyPrograms();
        QuadDrawTest::TearDown();
    }
    // Programs go before the device whose context made them.
    void DestroyPrograms()
    {
        // Without a device the programs are skipped, but the outputs are still released and both
        // lists emptied. A test may call this midway: teardown then finds only what was added
        // since, and nothing is destroyed twice.
        if (m_Device != nullptr)
            for (GpuProgram* program : m_Programs)
                m_Device->DestroyGpuProgram(program);
        for (GpuProgramCreationOutput& output : m_Outputs)
            DestroyCreationOutput(output);
        m_Programs.clear();
        m_Outputs.clear();
    }
    // A program built directly from a text without its tag.
    GlslGpuProgramGLES* Build(const std::string& text)
    {
        // The output has to exist before the call, which fills it through a reference; program and
        // output are then at the same index of their lists.
        m_Outputs.emplace_back();
        auto* program = static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(text.c_str(), m_Outputs.back()));
        m_Programs.push_back(program);
        return program;
    }
    GpuProgramCreationOutput& LastOutput() { return m_Outputs.back(); }

    std::vector<GpuProgram*> m_Programs;
    // A deque leaves references to its elements valid when another is added at the end; a growing
    // vector may move them.
    std::deque<GpuProgramCreationOutput> m_Outputs;
};
}  // namespace

TEST(GlslProgramText, StagesAreCutWithTheCommonPartAndTrimmed)
{
    // The first case shows the joining: the common part keeps its newline, the block starts with
    // the newline after its #ifdef, and only the joined text is trimmed, which gives "common", a
    // blank line and "v". That is why the second case keeps the spaces after "common" in its
    // fragment source. In the third the geometry block is "\ng", two characters, so it stands
    // alone; "\ngeo\n" has five and gets the common part. A missing geometry block gives an empty
    // source, unlike a missing vertex or fragment block.
    const struct { const char* text; const char* vertex; const char* fragment; const char* geometry; } cases[] = {
        {"common\n#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n", "common\n\nv", "common\n\nf", ""},
        // Without a vertex block the common part alone is the vertex source.
        {"  common  \n#ifdef FRAGMENT\nf\n#endif\n", "common", "common  \n\nf", ""},
        // A geometry block of at most two characters is not given the common part.
        {"c\n#ifdef GEOMETRY\ng#endif\n", "c", "c", "g"},
        {"c\n#ifdef GEOMETRY\ngeo\n#endif\n", "c", "c", "c\n\ngeo"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Slots 0, 1 and 2 are vertex, fragment and geometry; the other two are not looked at
        // here.
        std::string sources[5];
        GlslGpuProgramGLES::CutStageSources(c.text, sources);
        EXPECT_EQ(sources[0], c.vertex);
        EXPECT_EQ(sources[1], c.fragment);
        EXPECT_EQ(sources[2], c.geometry);
    }
}

TEST(GlslProgramText, TheHeaderIsTheLeadingPreprocessorLines)
{
    // Indented directives and a leading blank line belong to the header, and line ends stay as
    // they are, "\r\n" included. A last directive without a newline is still header, which leaves
    // the body empty.
    const struct { const char* source; const char* header; } cases[] = {
        {"#version 100\n  #define A 1\nvoid main() {}", "#version 100\n  #define A 1\n"},
        {"void main() {}", ""},
        {"\n#extension X : enable\r\nprecision mediump float;", "\n#extension X : enable\r\n"},
        {"#only", "#only"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        std::string header, body;
        SplitShaderHeader(c.source, header, body);
        EXPECT_EQ(header, c.header);
        // Nothing may be lost or changed in the split: callers can insert text between the parts
        // and rely on the rest being the source, byte for byte.
        EXPECT_EQ(header + body, c.source);
    }
}

TEST_F(GlslProgramTest, AProgramTextDrawsAQuadWithItsValues)
{
    GfxDeviceGLES& device = CreateDevice(2);
    const uint8_t white[4] = {255, 255, 255, 255};
    Prepare(device, white);
    GpuProgramCreationOutput output;
    GpuProgram* program = device.CreateGpuProgram(kTintedText, output);
    ASSERT_NE(program, nullptr);
    // This program is not made through Build, so it is put on the fixture's list by hand. Its
    // output stays local and is released at the end of the test, after the last draw that reads
    // its channelAssigns.
    m_Programs.push_back(program);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_NE(output.parameters, nullptr);
    // Only _Tint counts as a value parameter; the mvp matrix is built in and is set by the device.
    ASSERT_EQ(output.parameters->GetValueParams().size(), 1u);
    EXPECT_EQ(output.parameters->GetValueParams()[0].nameID, FastPropertyName::GetOrRegisterIndex("_Tint"));

    // The vertices are white, so the product is the tint itself: 1, 0, 1 reads back as 255, 0,
    // 255. The missing green tells this picture from the white one of the fixed-function path.
    const float tint[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* values[kShaderTypeCount] = {};
    // One program object carries both stages, so filling the vertex slot alone makes the vertex
    // and the fragment shader active.
    programs[kShaderVertex] = program;
    params[kShaderVertex] = output.parameters;
    values[kShaderVertex] = reinterpret_cast<const uint8_t*>(tint);
    device.SetShadersThreadable(programs, params, values);
    EXPECT_TRUE(device.IsShaderActive(kShaderVertex));
    EXPECT_TRUE(device.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(device.IsShaderActive(kShaderGeometry));

    uint8_t pixel[4] = {};
    DrawAndRead(device, *output.channelAssigns, pixel);
    EXPECT_TRUE(Near(pixel, 255, 0, 255)) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);

    // After a projection change the mvp matrix goes before every draw; the
    // program reads no other built-in matrix.
    {
        // Counting starts after the first draw, so the uploads of that draw, the tint among them,
        // are left out.
        CountingEntryPoints counting(device.GetApi());
        Matrix4x4f flip;
        flip.SetIdentity();
        // Mirroring x is a real change of the matrix but leaves the expected colour at the middle
        // of the check the same.
        flip.Get(0, 0) = -1.0f;
        device.SetProjectionMatrix(flip);
        DrawAndRead(device, *output.channelAssigns, pixel);
        DrawAndRead(device, *output.channelAssigns, pixel);
        EXPECT_EQ(counting.Count("glUniformMatrix4fv"), 2);
        EXPECT_EQ(counting.Count("glUniform4fv"), 0);   // the tint is unchanged
    }
    EXPECT_TRUE(Near(pixel, 255, 0, 255));

    // Another kind of program (or none) goes back to the fixed-function path.
    programs[kShaderVertex] = nullptr;
    // The parameter and value pointers are still in their arrays; the empty program slot alone
    // switches the shader off, and the untinted white pixel shows that the program no longer
    // draws.
    device.SetShadersThreadable(programs, params, values);
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));
    DrawAndRead(device, true, pixel);
    EXPECT_TRUE(Near(pixel, 255, 255, 255));
    DestroyCreationOutput(output);
    Release(device);
}

TEST_F(GlslProgramTest, Level1InsertsThePrecisionLineOnlyWhenTheFragmentStatesOne)
{
    GfxDeviceGLES& device = CreateDevice(1);
    // A program loaded from the cache compiles no shader, so there would be no source to read
    // back.
    GetGraphicsCaps().gles.useBinaryProgramCache = false;
    // The inserted precision follows the device's capability, so the expected text is worked out
    // from it and the test holds on either kind of device.
    const bool highp = GetGraphicsCaps().gles.useHighpInFragment;
    const std::string line = highp ? "precision highp float;\n" : "precision mediump float;\n";

    GlslGpuProgramGLES* stated = Build(Level1Text("precision mediump float;\n"));
    ASSERT_TRUE(stated->IsSupported());
    // The expected order is header, inserted line, body. Without highp the line equals the one
    // already in the text, which then appears twice; the insertion does not look for duplicates.
    EXPECT_EQ(ShaderSource(device.GetApi(), stated->GetShader(kShaderFragment)),
              "#define ONE 1.0\n" + line + "precision mediump float;\nvoid main() { gl_FragColor = vec4(ONE); }");

    GlslGpuProgramGLES* plain = Build(Level1Text(""));
    EXPECT_EQ(ShaderSource(device.GetApi(), plain->GetShader(kShaderFragment)),
              "#define ONE 1.0\nvoid main() { gl_FragColor = vec4(ONE); }");
}

TEST(GlslProgramText, CubeLodExtensionCallsAreRenamedInPlace)
{
    // Each replacement is as long as the name it replaces: "EXT" becomes three spaces after
    // textureCubeLod and "ARB" after textureCubeGrad, so all other characters keep their
    // positions. The name needs no parenthesis after it to be renamed, as the end of the third
    // case shows, while the core names and the similar names in the fourth stay untouched.
    const struct { const char* source; const char* renamed; } cases[] = {
        {"textureCubeLodEXT(s, c, 0.0)", "textureCubeLod   (s, c, 0.0)"},
        {"a = textureCubeGradEXT(s, c, x, y);", "a = textureCubeGradARB(s, c, x, y);"},
        {"textureCube(s, c) textureCubeLod(s, c, l) textureCubeLodEXT", "textureCube(s, c) textureCubeLod(s, c, l) textureCubeLod   "},
        {"texture2DLodEXT(s, c, 0.0) textureCubeEXT", "texture2DLodEXT(s, c, 0.0) textureCubeEXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceCubeLodExtensionCalls(c.source), c.renamed);
}

// With the PowerVR workaround byte, a fragment source whose cube LOD and
// gradient calls of the extension fail to compile is compiled once more with
// the core names, after three console lines; without it the program fails.
TEST_F(GlslProgramTest, TheCubeLodWorkaroundCompilesTheFragmentOnceMore)
{
    GfxDeviceGLES& device = CreateDevice(1);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Both passes use the same text and must reach the compiler; a cached binary would bypass it.
    caps.gles.useBinaryProgramCache = false;
    // The renamed calls reach these macros; the extension's names are not
    // declared without its #extension line.
    const std::string text = "#ifdef VERTEX\n"
                             "attribute vec4 _glesVertex;\n"
                             "void main() { gl_Position = _glesVertex; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "#define textureCubeLod(s, c, l) textureCube(s, c)\n"
                             "#define textureCubeGradARB(s, c, x, y) textureCube(s, c)\n"
                             "precision mediump float;\n"
                             "uniform samplerCube _Cube;\n"
                             "void main() { gl_FragColor = textureCubeLodEXT(_Cube, vec3(1.0), 0.0)\n"
                             "    + textureCubeGradEXT(_Cube, vec3(1.0), vec3(0.0), vec3(0.0)); }\n"
                             "#endif\n";
    const char* const lines[] = {
        "textureCubeLodEXT or textureCubeGradEXT usage detected.\n",
        "GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n",
        "replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n",
    };
    for (bool workaround : {false, true})
    {
        caps.gles.powerVRCubeLodWorkaround = workaround;
        // Each pass must see only its own console lines, since the loop also checks that they are
        // absent without the workaround.
        m_Log->console.clear();
        GlslGpuProgramGLES* program = Build(text);
        EXPECT_EQ(program->IsSupported(), workaround);
        for (const char* line : lines)
            EXPECT_EQ(ConsoleContains(line), workaround) << line;
        if (workaround)
        {
            const std::string fragment = ShaderSource(device.GetApi(), program->GetShader(kShaderFragment));
            // The three spaces left by the rename do no harm: GLSL allows white space between a
            // macro's name and the parenthesis of its call, so the #define in the text still
            // applies.
            EXPECT_NE(fragment.find("textureCubeLod   (_Cube"), std::string::npos) << fragment;
            EXPECT_NE(fragment.find("textureCubeGradARB(_Cube"), std::string::npos) << fragment;
        }
    }
    // The capabilities are global, so the flag is put back for whatever builds next.
    caps.gles.powerVRCubeLodWorkaround = false;
}

// IsSupported and DidNotBuild answer different questions. A compile or link error makes the
// program unsupported and sets DidNotBuild; a text that needs more than the device offers is
// unsupported with DidNotBuild left false.
TEST_F(GlslProgramTest, FailuresLeaveTheProgramUnsupportedWithTheirMessages)
{
    CreateDevice(2);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.useBinaryProgramCache = false;
    // Without the tag the text starts with a newline. Trimming the stage sources removes it, which
    // puts #version on the first line, where GLSL ES 3.00 requires it.
    const std::string tagless = std::string(kTintedText).substr(strlen("!!GLES3"));

    // Vertex textures on a device without vertex texture units, even in a comment.
    const int vertexUnits = caps.gles.maxVertexTextureUnits;
    caps.gles.maxVertexTextureUnits = 0;
    std::string commented = tagless;
    // A replacement of length 0 is an insertion. The search string occurs only in the vertex
    // block, as the fragment's main starts with fragColor.
    commented.replace(commented.find("void main() { vColor"), 0, "// tex2D\n");
    GlslGpuProgramGLES* lacking = Build(commented);
    EXPECT_FALSE(lacking->IsSupported());
    EXPECT_FALSE(lacking->DidNotBuild()) << "the device lacks what the text needs; the text is whole";
    EXPECT_TRUE(ReportContains("GLES20: vprog textures are used, but not supported.\n"));
    EXPECT_TRUE(ConsoleContains("Note: Creation of internal variant of shader '<unknown>' failed.\n"));
    caps.gles.maxVertexTextureUnits = vertexUnits;
    // The same text builds once the limit is back, so the refusal came from the capability and not
    // from the inserted comment.
    EXPECT_TRUE(Build(commented)->IsSupported());

    // A compile error.
    m_Log->console.clear();
    std::string broken = tagless;
    // "oops" reads as an undeclared type name, so the fragment stage fails to compile while the
    // vertex stage is intact.
    broken.replace(broken.find("fragColor = vColor"), 0, "oops ");
    GlslGpuProgramGLES* failed = Build(broken);
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_TRUE(failed->DidNotBuild());
    EXPECT_EQ(failed->GetGLProgram(), 0u);

    // A link error: the fragment stage reads a varying no vertex stage writes.
    std::string unlinked = tagless;
    unlinked.replace(unlinked.find("fragColor = vColor"), strlen("fragColor = vColor"), "fragColor = vMissing");
    // Declaring the varying lets the fragment stage compile by itself, so the mismatch shows only
    // at the link. The lowp is needed because this line comes before the default float precision
    // is set.
    unlinked.replace(unlinked.find("#ifdef FRAGMENT"), strlen("#ifdef FRAGMENT"), "#ifdef FRAGMENT\nin lowp vec4 vMissing;");
    GlslGpuProgramGLES* apart = Build(unlinked);
    EXPECT_FALSE(apart->IsSupported());
    EXPECT_TRUE(apart->DidNotBuild());
    EXPECT_TRUE(ConsoleContains("Note: Creation of internal variant of shader '<unknown>' failed.\n"));

    // More samplers than texture units.
    const int units = caps.maxCombinedTextureUnits;
    caps.maxCombinedTextureUnits = 1;
    std::string sampling = tagless;
    sampling.replace(sampling.find("uniform vec4 _Tint;"), 0, "uniform sampler2D _A;\nuniform sampler2D _B;\n");
    // Both textures must affect the colour, or the linker could drop an unused sampler and the
    // program would need one unit only.
    sampling.replace(sampling.find("vColor * _Tint"), strlen("vColor * _Tint"),
                     "vColor * _Tint * texture(_A, vec2(0.0)) * texture(_B, vec2(0.0))");
    GlslGpuProgramGLES* crowded = Build(sampling);
    // The limit matters only during the build, so it is restored before the checks.
    caps.maxCombinedTextureUnits = units;
    // Unlike after a compile error, the linked GL program exists and is kept; it is merely marked
    // unsupported.
    EXPECT_NE(crowded->GetGLProgram(), 0u);
    EXPECT_FALSE(crowded->IsSupported());
    EXPECT_FALSE(crowded->DidNotBuild());
    EXPECT_TRUE(ConsoleContains(
        "Warning: Shader '<unknown>' exceeds the number of texture image units, marking as unsupported.\n"));
}

TEST_F(GlslProgramTest, LinkedProgramsComeBackFromTheBinaryCacheWithoutCompiling)
{
    CreateDevice(2);
    if (!GetGraphicsCaps().gles.useBinaryProgramCache)
        GTEST_SKIP() << "the driver offers no program binaries";
    const std::string text = std::string(kTintedText).substr(strlen("!!GLES3"));
    const std::filesystem::path folder = GetBinaryProgramCacheFolder();
    // Lists the folder anew at each call and returns the paths, so files can be removed after the
    // directory walk has ended.
    auto cacheFiles = [&folder] {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
        return files;
    };

    // Programs of earlier tests in this process may be cached already.
    for (const std::filesystem::path& stale : cacheFiles())
        std::filesystem::remove(stale);

    ASSERT_TRUE(Build(text)->IsSupported());
    std::vector<std::filesystem::path> files = cacheFiles();
    // One linked program gives one file, whatever its number of stages.
    ASSERT_EQ(files.size(), 1u);
    const std::filesystem::path file = files[0];
    EXPECT_EQ(file.filename().string().size(), 33u);
    const uintmax_t size = std::filesystem::file_size(file);
    EXPECT_GT(size, 4u);

    // A second device loads it without compiling any shader.
    DestroyPrograms();
    GfxDeviceGLES& second = CreateDevice(2);
    {
        CountingEntryPoints counting(second.GetApi());
        GlslGpuProgramGLES* cached = Build(text);
        EXPECT_TRUE(cached->IsSupported());
        EXPECT_NE(cached->GetGLProgram(), 0u);
        EXPECT_EQ(counting.Count("glCompileShader"), 0);
        EXPECT_EQ(counting.Count("glProgramBinary"), 1);
    }

    // A 3-byte file, a corrupted one, the written file with one byte of the
    // driver's binary changed, cut short or grown, and the binary behind a
    // bare format word are compiled past and rewritten, and none of their
    // bytes reach the driver.
    std::ifstream written(file, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    written.close();
    // At least one byte must follow the header, or the index changed below would lie past the end.
    ASSERT_GT(whole.size(), kBinaryProgramFileHeaderSize);
    std::string changed = whole;
    // Flips the lowest bit of the byte in the middle of the driver's binary: with 100 bytes after
    // the header, the one at header size + 50. The file length stays the same, so only a check of
    // the contents can notice it.
    changed[kBinaryProgramFileHeaderSize + (whole.size() - kBinaryProgramFileHeaderSize) / 2] ^= 0x01;
    const std::string corrupt(size_t(size), '\x5A');
    for (const std::string& contents : {std::string("abc"), corrupt, changed, whole.substr(0, whole.size() - 1),
                                        whole + '\0', whole.substr(4, 4) + whole.substr(kBinaryProgramFileHeaderSize)})
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the build reads them.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
        CountingEntryPoints counting(second.GetApi());
        EXPECT_TRUE(Build(text)->IsSupported());
        EXPECT_EQ(counting.Count("glProgramBinary"), 0);
        // One compile each for the vertex and the fragment stage: the build took the full path.
        EXPECT_EQ(counting.Count("glCompileShader"), 2);
        std::ifstream in(file, std::ios::binary);
        const std::string rewritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GT(rewritten.size(), 4u);
        // Compared with the damaged bytes and not with the first file, because GL does not promise
        // identical binaries from two links.
        EXPECT_NE(rewritten, contents);
        EXPECT_EQ(cacheFiles().size(), 1u);   // no temporary file is left behind
    }

    // A file above the size bound is a miss without being read.
    std::filesystem::resize_file(file, kMaxBinaryProgramFileSize + 1);
    uint32_t format = 0;
    LabelledVector<uint8_t> binary{LabelledAllocator<uint8_t>(kMemGfxDevice)};
    EXPECT_FALSE(ReadBinaryProgramFile(file.string(), format, binary));
    EXPECT_TRUE(binary.empty());
    CountingEntryPoints counting(second.GetApi());
    EXPECT_TRUE(Build(text)->IsSupported());
    EXPECT_EQ(counting.Count("glCompileShader"), 2);
    // The build has replaced the oversized file with one of ordinary size.
    EXPECT_LT(std::filesystem::file_size(file), kMaxBinaryProgramFileSize);
}

// A cache file that cannot be written: the program is still built and used,
// the file in place is kept, and the failure is said once with its reason,
// not once for every program; after a write that goes through, a new
// failure is said again.
namespace
{
// A write fault for the cache: returning true makes the write fail, and the error text becomes the
// reason at the end of the logged message. It ignores the path, so every write fails while it is
// installed.
bool FullCacheDisk(const std::string&, std::string* error)
{
    *error = "No space left on device";
    return true;
}
}  // namespace

TEST_F(GlslProgramTest, ACacheFileThatCannotBeWrittenIsSaidOnceAndTheOldFileKept)
{
    CreateDevice(2);
    if (!GetGraphicsCaps().gles.useBinaryProgramCache)
        GTEST_SKIP() << "the driver offers no program binaries";
    const std::string text = std::string(kTintedText).substr(strlen("!!GLES3"));
    const std::filesystem::path folder = GetBinaryProgramCacheFolder();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
    // This build writes the file whose name the rest of the test needs.
    ASSERT_TRUE(Build(text)->IsSupported());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // A stale copy, which a load misses and a store would replace.
    const std::string stale = "abc";
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << stale;

    m_Log->reports.clear();
    ios::SetAtomicWriteFaultForTests(&FullCacheDisk);
    // Two builds miss the stale file and so try two writes, but only one report may follow.
    const bool built = Build(text)->IsSupported() && Build(text)->IsSupported();
    // The fault is global, so it is removed before the checks and cannot hit later writes.
    ios::SetAtomicWriteFaultForTests(nullptr);
    EXPECT_TRUE(built);
    size_t said = 0;
    // Adds 1 for each matching message, so unrelated reports do not disturb the count.
    for (const LogCapture::Report& report : m_Log->reports)
        said += report.message == "The binary program cache could not keep a program: No space left on device";
    EXPECT_EQ(said, 1u);
    std::ifstream in(files[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), stale);
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file();
    EXPECT_EQ(count, 1u) << "no temporary file is left behind";

    ASSERT_TRUE(Build(text)->IsSupported());   // writes the file
    // The good file must be spoiled again: a build that could load it would have nothing to write,
    // and the fault would go unnoticed.
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << stale;
    m_Log->reports.clear();
    ios::SetAtomicWriteFaultForTests(&FullCacheDisk);
    EXPECT_TRUE(Build(text)->IsSupported());
    ios::SetAtomicWriteFaultForTests(nullptr);
    // The successful write in between has reset the once-only rule, so this failure is reported
    // again.
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message, "The binary program cache could not keep a program: No space left on device");
}
