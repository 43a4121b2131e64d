/*
 * Parses small shader texts and compares a dump of the resulting tree, and the recorded messages,
 * with literal expectations. The fixture's Parse runs the driver, checks that no state level is
 * left pushed and returns the tree in an owning pointer, while messages gather in the fixture's
 * m_Errors. Line numbers in the messages count from the start of the shader text, so adding a line
 * to a text shifts the expected ones. Platform filtering depends on the global graphics caps,
 * which ScopedPlatformTags swaps for the length of a scope.
 */
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/lumaform/LumaformBuild.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "tests/render/shaders/LumaformDump.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// The tree has to be released through QuarnDelete with the kMemShader label, which the default
// deleter of unique_ptr would not do. A failed parse gives a null pointer, and unique_ptr does not
// call the deleter for that.
struct DeleteParsedShader
{
    void operator()(ParsedShader* shader) const { QuarnDelete(shader, kMemShader); }
};
typedef std::unique_ptr<ParsedShader, DeleteParsedShader> ParsedShaderPtr;

// The OpenGL ES device's accepted program-platform names for one test.
class ScopedPlatformTags
{
public:
    // The whole caps structure is copied in the initializer list, before the body changes
    // anything. Tags are kept as bare pointers, so the strings must outlive this object; the tests
    // pass literals.
    explicit ScopedPlatformTags(std::initializer_list<const char*> tags) : m_Saved(GetGraphicsCaps().gles)
    {
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        gles.platformTagCount = 0;
        // Old entries are cleared as well as the count, so no earlier tag remains behind the new
        // ones.
        for (const char*& tag : gles.platformTags)
            tag = nullptr;
        for (const char* tag : tags)
            gles.platformTags[gles.platformTagCount++] = tag;
    }
    // Puts back the count and the tag entries together, also when an ASSERT leaves the test early.
    ~ScopedPlatformTags() { GetGraphicsCaps().gles = m_Saved; }

private:
    GraphicsCapsGLES m_Saved;
};

class LumaformParser : public ::testing::Test
{
protected:
    // Returns null when the text does not parse. The state depth must be 0 on both outcomes, so a
    // failed parse has to unwind the states it pushed. Messages of successive calls add up in
    // m_Errors; a test that parses twice clears it in between.
    ParsedShaderPtr Parse(const std::string& text, int renderer = kGfxRendererMetal)
    {
        ParsedShaderPtr shader(LumaformParserDriver(text.data(), text.size(), renderer, m_Errors));
        EXPECT_EQ(LumaformStateDepth(), 0);
        return shader;
    }
    std::string Messages() const { return lumaformtest::DumpMessages(m_Errors); }

    ShaderErrors m_Errors;
};

// Pins the value each state has when nothing sets it. Passing true makes the dump list states even
// at their defaults; the other tests leave it out and see only what differs. A change to a default
// therefore shows here first, and can also add or remove lines in the other expected dumps.
TEST_F(LumaformParser, EmptyPassHasTheDefaultState)
{
    ParsedShaderPtr shader = Parse("Shader \"A\" { SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(lumaformtest::DumpShader(*shader, true),
              "shader \"A\"\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    name \"\"\n"
              "    ztest 4\n"
              "    zwrite 1\n"
              "    alphatest 0 0\n"
              "    shininess 0\n"
              "    cull 2\n"
              "    offset 0 0\n"
              "    lighting off\n"
              "    alphatomask 0\n"
              "    blend 1 0, 1 0\n"
              "    blendop 0, 0\n"
              "    colormask 15\n"
              "    color (0,0,0,1)\n"
              "    diffuse (0,0,0,1)\n"
              "    ambient (0,0,0,1)\n"
              "    specular (0,0,0,1)\n"
              "    emission (0,0,0,1)\n"
              "    separatespecular off\n"
              "    stencil 0 0 0 8\n"
              "    stencilfront 0 0 0 8\n"
              "    stencilback 0 0 0 8\n"
              "    stencilmasks 255 255 0\n"
              "    fog mode -1 [quarn_FogStart] [quarn_FogEnd] [quarn_FogDensity] (0,0,0,0)[quarn_FogColor]\n"
              "    gpuprogram -1\n"
              "    colormaterial 0\n"
              "    channels targets=0 sources=0\n"
              "    tags {}\n"
              "    lod 0\n");
    EXPECT_EQ(Messages(), "");
    // The global name is still set after the driver has returned.
    EXPECT_EQ(CurrentShaderName, "A");
}

// A state reaches the passes that follow it in its own block and in blocks nested there. ZWrite
// Off in the Category shows in both passes of the first subshader but not in the second subshader,
// which stands outside. Cull Front comes after the first pass and so changes only the second,
// which also replaces the inherited LOD 200 with its own 5.
TEST_F(LumaformParser, StatesInheritThroughCategoriesSubShadersAndPasses)
{
    ParsedShaderPtr shader = Parse(R"(Shader "Levels/B" {
        Category {
            Tags { "RenderType"="Opaque" }
            ZWrite Off
            SubShader {
                Tags { "RenderType"="Transparent" "Queue"="Background" "Queue"="Geometry" }
                LOD 200
                Name "base"
                Pass { }
                Cull Front
                Pass { Name "Second" LOD 5 }
                UsePass "Other/BASE"
                GrabPass { Tags { LightMode = Always } Name "grab" "_GrabTex" }
            }
        }
        SubShader { Pass { Lighting On } }
        Fallback "Diffuse", 2
    })");
    ASSERT_NE(shader, nullptr);
    // For tags the outer block wins: RenderType stays Opaque although the subshader says
    // Transparent. Within one block the later entry wins, so Queue ends as Geometry. Pass and grab
    // names come out in upper case, while the UsePass path and the grab texture keep their
    // spelling. The grab pass shows only its own tag, not the inherited ones.
    EXPECT_EQ(lumaformtest::DumpShader(*shader),
              "shader \"Levels/B\"\n"
              "subshader lod 200 tags {QUEUE=Geometry,RenderType=Opaque}\n"
              "  pass\n"
              "    name \"BASE\"\n"
              "    zwrite 0\n"
              "    tags {QUEUE=Geometry,RenderType=Opaque}\n"
              "    lod 200\n"
              "  pass\n"
              "    name \"SECOND\"\n"
              "    zwrite 0\n"
              "    cull 1\n"
              "    tags {QUEUE=Geometry,RenderType=Opaque}\n"
              "    lod 5\n"
              "  usepass \"Other/BASE\"\n"
              "  grabpass \"GRAB\" texture \"_GrabTex\" tags {LIGHTMODE=Always}\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    lighting on\n"
              "fallback \"Diffuse\"\n");
    EXPECT_EQ(Messages(), "");
}

// Covers the forms a value can take: a number, a bracketed property name, or a mix of both, as in
// Color (1, 0, [_A]), where the missing fourth component becomes 1. States placed between passes,
// such as the Fog block before the last pass, must not show in the earlier ones.
TEST_F(LumaformParser, PropertiesBlocksAndRenderStates)
{
    ParsedShaderPtr shader = Parse(R"(Shader "C" {
Properties {
 [HDR] [Foo] _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
 _Vec ("Vec", Vector) = (1, 2, 3)
 _F4 ("F4", Float) = (4, 3, 2, 1)
 _F ("F", Float) = 2.5
 _R ("R", Range(0, 10)) = 3
 [NoScaleOffset] _MainTex ("Base", 2D) = "white" { TexGen CubeReflect Matrix [_M] LightmapMode }
 _Cube ("Cube", Cube) = "" {}
}
SubShader {
 Pass {
  Fog { Mode Linear }
  Material { Diffuse [_Color] Shininess 0.7 }
  Stencil { Ref 2 Comp Always Pass Replace ZFailBack [_ZF] }
  Color (1, 0, [_A])
  Blend SrcAlpha OneMinusSrcAlpha
  BlendOp RevSub, Max
  Offset -1, [_Units]
  ColorMask RGB
  AlphaTest Greater [_Cutoff]
  ZTest Off
  Cull [_Cull]
  AlphaToMask On
  SeparateSpecular On
  ColorMaterial AmbientAndDiffuse
  GpuProgramID 7
  BindChannels { Bind "vertex", vertex Bind "normal", normal Bind "texcoord", texcoord1 Bind "color", color }
 }
 Pass { Blend [_Src] [_Dst] ZWrite [_ZW] Fog { Color (1,1,1,1) Density 0.5 Range 1, [_End] } }
 Pass { Blend One Zero, Zero One BlendOp Min ZTest On AlphaTest On 0.5 }
 Fog { Color [_FogTint] }
 Blend DstColor Zero
 Pass { Blend Off AlphaTest Off ColorMask Off Cull Off }
}
Fallback Off
CustomEditor "MyEditor"
Dependency "BaseMap" = "Other/Base"
})");
    ASSERT_NE(shader, nullptr);
    // HDR and NoScaleOffset turn into flags (16 and 4), while the unknown [Foo] is kept as text. A
    // Float with four components is stored as property type 1, like a Vector, and a Range keeps
    // value, minimum and maximum, here (3,0,10,0). One blend pair or one blend operation also
    // serves for alpha: BlendOp Min gives 3, 3. Blend Off in the last pass cancels the inherited
    // DstColor Zero, so its dump has no blend line. Channel masks have one bit per index: targets
    // 0, 1, 2 and 5 give 1 + 2 + 4 + 32 = 0x27.
    EXPECT_EQ(lumaformtest::DumpShader(*shader),
              "shader \"C\"\n"
              "property 0 _Color \"Main Color\" flags 16 (1,0.5,0.25,1) [Foo]\n"
              "property 1 _Vec \"Vec\" flags 0 (1,2,3,1)\n"
              "property 1 _F4 \"F4\" flags 0 (4,3,2,1)\n"
              "property 2 _F \"F\" flags 0 (2.5,0,0,0)\n"
              "property 3 _R \"R\" flags 0 (3,0,10,0)\n"
              "property 4 _MainTex \"Base\" flags 4 (0,0,0,0) \"white\" dim 2\n"
              "property 4 _Cube \"Cube\" flags 0 (0,0,0,0) \"\" dim 4\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    ztest 0\n"
              "    alphatest 5 [_Cutoff]\n"
              "    shininess 0.7\n"
              "    cull [_Cull]\n"
              "    offset -1 [_Units]\n"
              "    alphatomask 1\n"
              "    blend 5 10, 5 10\n"
              "    blendop 2, 4\n"
              "    colormask 14\n"
              "    color (1,0,[_A],1)\n"
              "    diffuse (0,0,0,0)[_Color]\n"
              "    separatespecular on\n"
              "    stencil 2 0 0 8\n"
              "    stencilback 0 0 [_ZF] 8\n"
              "    stencilmasks 255 255 2\n"
              "    fog mode 1 [quarn_FogStart] [quarn_FogEnd] [quarn_FogDensity] (0,0,0,0)[quarn_FogColor]\n"
              "    gpuprogram 7\n"
              "    colormaterial 2\n"
              "    channels targets=0x27 sources=0xf 0>0 2>1 1>2 3>5\n"
              "  pass\n"
              "    zwrite [_ZW]\n"
              "    blend [_Src] [_Dst], [_Src] [_Dst]\n"
              "    fog mode -1 1 [_End] 0.5 (1,1,1,1)\n"
              "  pass\n"
              "    alphatest 4 0.5\n"
              "    blend 1 0, 0 1\n"
              "    blendop 3, 3\n"
              "  pass\n"
              "    cull 0\n"
              "    colormask 0\n"
              "    fog mode -1 [quarn_FogStart] [quarn_FogEnd] [quarn_FogDensity] (0,0,0,0)[_FogTint]\n"
              "fallback off\n"
              "editor \"MyEditor\"\n"
              "dependency \"BaseMap\" = \"Other/Base\"\n");
    EXPECT_EQ(Messages(), "warning 8: Fixed function TexGen used; it doesn't do anything now\n"
                          "warning 8: Fixed function texture matrix '_M' used; they don't do anything now\n");
}

// Each stage dumps two packed words, the first for color and the second for alpha. An expression
// without a comma fills both words alike, as in _A, while _I gives alpha its own.
TEST_F(LumaformParser, TextureStagesAndCombinerWords)
{
    ParsedShaderPtr shader = Parse(R"(Shader "D" { SubShader { Pass {
SetTexture [_MainTex]
SetTexture [_A] { Combine texture * primary double }
SetTexture [_B] { combine texture, texture }
SetTexture [_C] { ConstantColor (1,1,1,0.5) Combine previous lerp(texture) constant, One - previous Alpha quad Matrix [quarn_LightmapMatrix] }
SetTexture [_D] { combine texture * primary + previous Matrix [_TexMat] }
SetTexture [_E] { combine texture * primary +- previous }
SetTexture [_F] { combine texture * primary - previous }
SetTexture [_G] { combine texture +- previous }
SetTexture [_H] { combine texture dot3 previous }
SetTexture [_I] { combine texture dot3rgba previous, texture - constant }
} } })");
    ASSERT_NE(shader, nullptr);
    // A stage without a block gets the same words as "combine texture, texture", as _MainTex and
    // _B show. The removed combiners still produce a stage: _E and _F come out with the word of
    // _D, which uses a plain +. In these results the top byte is 02 for double, 04 for quad and 01
    // otherwise.
    EXPECT_EQ(lumaformtest::DumpShader(*shader),
              "shader \"D\"\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    stage [_MainTex] 0x01010000 0x01050004\n"
              "    stage [_A] 0x02010103 0x02010103\n"
              "    stage [_B] 0x01010000 0x01050004\n"
              "    stage [_C] 0x01008102 0x040c0004 constant (1,1,1,0.5) lightmap\n"
              "    stage [_D] 0x0101a300 0x0101a300\n"
              "    stage [_E] 0x0101a300 0x0101a300\n"
              "    stage [_F] 0x0101a300 0x0101a300\n"
              "    stage [_G] 0x01010200 0x01010200\n"
              "    stage [_H] 0x01010200 0x01010200\n"
              "    stage [_I] 0x01010200 0x01050406\n");
    // quarn_LightmapMatrix raises no warning and marks its stage as lightmap; the other matrix
    // name is reported and leaves no trace in the stage. A plain "-" between two sources, as in
    // the alpha part of _I, is still accepted.
    EXPECT_EQ(Messages(), "warning 6: Fixed function texture matrix '_TexMat' used; they don't do anything now\n"
                          "warning 7: Support for SetTexture combiner *+- has been removed\n"
                          "warning 8: Support for SetTexture combiner *- has been removed\n"
                          "warning 9: Support for SetTexture combiner +- has been removed\n"
                          "warning 10: Support for SetTexture combiner dot3 has been removed\n"
                          "warning 11: Support for SetTexture combiner dot3rgba has been removed\n");
}

// Only "gles " is accepted here, so the "gles3 " body is parsed but leaves nothing in the tree.
// The tags object lives to the end of the test and so covers the second parse too.
TEST_F(LumaformParser, ProgramsSubProgramsAndPlatforms)
{
    ScopedPlatformTags tags({"gles "});
    ParsedShaderPtr shader = Parse(R"(Shader "E" {
SubShader {
 Program "vp" { SubProgram "gles " { "outside a pass" } }
 Pass {
  Program "vp" { SubProgram "gles " { "first" } }
  Program "vp" {
   SubProgram "gles " {
    Keywords { "FOG_LINEAR" "LIGHTMAP_ON" }
    Bind "vertex" Vertex
    Bind "tangent" ATTR3
    Float 0 [_A]
    Vector 1 [_B]
    Vector 2 [_B2] 3
    Matrix 3 [_M]
    ConstBuffer "CB" 64
    ScalarHalf 4 [_H]
    MatrixHalf 5 [_MH] 3
    BindCB "CB" 1
    SetBuffer 2 [_Buf]
    SetTexture 0 [_MainTex] 2D 1
    SetTexture [_Other] Cube
    "source text"
   }
   SubProgram "gles3 " { Float 0 [_X] Keywords { "SPOT" } SetTexture [_Y] 2D "excluded" }
  }
  Program "fp" { SubProgram { "frag" } }
  Program "xx" { SubProgram { "bad" } }
 }
}
})",
                                   kGfxRendererOpenGLES20);
    ASSERT_NE(shader, nullptr);
    // The program outside a pass is dropped without a message. Of the two "vp" programs the later
    // one stays. Values listed after ConstBuffer belong to that buffer, those before it to the
    // subprogram itself. Left-out counts become 4, as for _B and _M, and _Other, given without an
    // index, lands on 1/1 after _MainTex on 0/1. Bind "tangent" to ATTR3 is 7>15, which sets bit
    // 15 in targets: 0x8001.
    EXPECT_EQ(lumaformtest::DumpShader(*shader),
              "shader \"E\"\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    program 1\n"
              "      subprogram \"source text\" keywords=0:104000 targets=0x8001 sources=0x81 0>0 7>15\n"
              "        value _A type 0 index 0 dim 1\n"
              "        value _B type 0 index 1 dim 4\n"
              "        value _B2 type 0 index 2 dim 3\n"
              "        matrix _M type 0 index 3 rows 4\n"
              "        texture _MainTex 0/1 dim 2\n"
              "        texture _Other 1/1 dim 4\n"
              "        buffer _Buf 2\n"
              "        cbuffer CB size 64\n"
              "          value _H type 3 index 4 dim 1\n"
              "          matrix _MH type 3 index 5 rows 3\n"
              "        bindcb CB 1\n"
              "    program 2\n"
              "      subprogram \"frag\"\n");
    EXPECT_EQ(Messages(), "error 25: Shader program of type 'vp' already exists\n"
                          "error 27: Shader program had errors\n");

    // An excluded body builds nothing but must still be well formed.
    m_Errors.Clear();
    // Float lacks the index that the grammar wants before the bracketed name. That one mistake
    // costs the whole shader, although its subprogram would have been left out anyway.
    EXPECT_EQ(Parse("Shader \"F\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { Float [_A] } } } } }",
                    kGfxRendererOpenGLES20),
              nullptr);
    EXPECT_EQ(Messages(), "error 1: Parse error: syntax error\n");
}

// An answer of 0 means the subprogram is kept, 1 that it is left out.
TEST(LumaformPlatforms, SubProgramsAreKeptByTheDevicesPlatformNames)
{
    {
        ScopedPlatformTags tags({"gles "});
        EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLES20, "gles "), 0);
        // The trailing blank in the tag matters: "gles" alone would also be found in "gles3 ", but
        // "gles " is not.
        EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLES20, "gles3 "), 1);
        // A name may list several platforms; one accepted tag among them is enough.
        EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLES3x, "d3d11 gles "), 0);
    }
    {
        ScopedPlatformTags tags({"gles3 "});
        EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLES3x, "gles3 "), 0);
        EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLES3x, "gles "), 1);
        EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLCore, "glcore "), 1);
    }
    // Metal keeps subprograms under any of these names, and no scoped tags are in force here.
    EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererMetal, "gles3 "), 0);
    EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererMetal, "anything"), 0);
    EXPECT_EQ(LumaformIsPlatformExcluded(2, "d3d11"), 0);
    EXPECT_EQ(LumaformIsPlatformExcluded(2, "d3d9"), 1);
    // A missing name counts as kept, matching the unnamed fragment subprogram in the test above.
    EXPECT_EQ(LumaformIsPlatformExcluded(kGfxRendererOpenGLES20, nullptr), 0);
}
}  // namespace
