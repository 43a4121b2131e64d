/*
 * Feeds a fixed list of inputs to LumaformFuzzOne and then hands the same list to WriteFuzzSeeds.
 * Each input is one selector byte followed by shader text or a stored shader, and that byte
 * decides both renderer and mode: for 5, 5 % 3 = 2 picks OpenGL ES 3 and 5 / 3 = 1 builds a shader
 * asset. The long text kEverything is first parsed directly, which shows that the undamaged seed
 * gets through the grammar before damaged copies of it are added.
 */
#include "LumaformFuzzEntry.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "tests/render/shaders/LumaformDump.h"
#include "serialize/ObjectImage.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A shader that uses every statement family of the language.
const char* const kEverything = R"(Shader "Fuzz/Everything" {
Properties {
 [HDR] [Enum(One,Two)] _Color ("Color", Color) = (1, 0.5, 0.25, 1)
 _Vec ("Vec", Vector) = (1, 2, 3)
 _F ("F", Float) = 2.5
 _R ("R", Range(0, 10)) = 3
 _MainTex ("Base", 2D) = "white" { TexGen CubeReflect Matrix [_M] LightmapMode }
}
Category {
 Tags { "Queue"="Transparent" }
 Fog { Mode Exp2 Color (1,1,1,1) Density 0.1 Range 0, [_End] }
 SubShader {
  LOD 100
  Name "base"
  Pass {
   Material { Diffuse [_Color] Ambient (1,1,1) Specular (0,0,0,1) Emission [_E] Shininess 0.5 }
   Stencil { Ref 1 ReadMask 255 WriteMask [_W] Comp Always Pass Replace Fail Keep ZFail IncrSat
             CompFront Less PassFront Zero FailFront Invert ZFailFront DecrWrap CompBack Greater PassBack IncrWrap FailBack DecrSat ZFailBack [_Z] }
   Color [_Tint] Lighting On SeparateSpecular Off AlphaToMask [_A2M] ZWrite Off ZTest LEqual
   ColorMaterial Emission ColorMask RGB AlphaTest Greater 0.5 Cull Back
   Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp Add, Max Offset -1, -1 GpuProgramID 3
   BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord0 Bind "tangent", attr2 }
   Program "vp" { SubProgram "gles " { Keywords { "FOG_EXP2" } Bind "vertex" Vertex Float 0 [_A] Vector 1 [_B] 3
     Matrix 2 [_M] ConstBuffer "CB" 32 ScalarInt 3 [_I] VectorBool 4 [_VB] 2 MatrixHalf 5 [_MH] BindCB "CB" 0
     SetBuffer 1 [_Buf] SetTexture 0 [_MainTex] 2D 0 SetTexture [_T] Cube "void main() {}" }
     SubProgram "gles3 " { "excluded" } }
   Program "fp" { SubProgram { "fragment" } }
   SetTexture [_MainTex] { ConstantColor (1,1,1,1) combine texture * primary double, texture * constant }
   SetTexture [_Second] { combine previous lerp(texture) constant Matrix [quarn_LightmapMatrix] }
  }
  UsePass "Other/BASE"
  GrabPass { Tags { "LightMode"="Always" } Name "grab" "_Grab" }
 }
}
// a comment
/* a /* nested */ comment */
#LINE 40
Fallback "Diffuse", 1
CustomEditor "Editor"
Dependency "BaseMap" = "Other"
}
)";

class LumaformFuzzRegression : public scenetest::SceneTest
{
};

TEST_F(LumaformFuzzRegression, FixedInputsRunClean)
{
    // The undamaged seed parses without a message.
    ShaderErrors errors;
    ParsedShader* shader = LumaformParserDriver(kEverything, std::strlen(kEverything), kGfxRendererMetal, errors);
    ASSERT_NE(shader, nullptr);
    // UsePass and GrabPass stand inside the one SubShader block, so they do not add to this count.
    EXPECT_EQ(shader->subShaders.size(), 1u);
    QuarnDelete(shader, kMemShader);
    EXPECT_EQ(lumaformtest::DumpMessages(errors), "warning 7: Fixed function TexGen used; it doesn't do anything now\n"
                                                  "warning 7: Fixed function texture matrix '_M' used; they don't do anything now\n");

    std::vector<std::string> seeds;
    // Selectors 0 to 2 give mode 0, parse and walk, on each renderer in turn. Adding a char to a
    // string keeps the zero byte, which a plain literal would end at.
    for (char selector : {'\0', '\1', '\2'})
        seeds.push_back(selector + std::string(kEverything));
    AppendWithDamagedCopies(seeds, kEverything, 0, 7, 200, 0x20, std::string(1, '\2'));
    seeds.push_back(std::string("\1") + "Shader \"X\" { SubShader { Pass { } } }");
    // The explicit length keeps the zero selector; without it the string would be empty and the
    // first byte of the text would be taken as the selector. The three bytes that follow are the
    // UTF-8 byte order mark.
    seeds.push_back(std::string("\0", 1) + "\xEF\xBB\xBF" "Shader \"X\" { SubShader { Pass { } } }");
    // Failures with values on the parser stack, pushed states and filled
    // program slots: a syntax error and a parser stack overflow.
    seeds.push_back(std::string("\1") + "Shader \"X\" { Category { Fog { Color (1, [_A]"
                    " SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"a\" } } Lighting } } } }");
    // A directive or comment that reads past its token to the end of the
    // text: the scanner's refill finds no more input instead of a file.
    for (const char* end : {"#LINE 12", "#LINE", "/* open", "#LINE 1\n#LINE 23"})
        seeds.push_back(std::string("\1") + "Shader \"X\" { " + end);
    // None of the 5000 nested blocks is closed, and each sets a state before the next one opens.
    std::string deep = "\2Shader \"Deep\" { ";
    for (int i = 0; i < 5000; ++i)
        deep += "Category { ZWrite Off ";
    seeds.push_back(deep);
    // Shader assets built from the text on each renderer, and read from
    // their stored form (intact and damaged).
    for (char selector : {'\3', '\4', '\5'})
        seeds.push_back(selector + std::string(kEverything));
    AppendWithDamagedCopies(seeds, kEverything, 0, 11, 100, 0x20, std::string(1, '\5'));
    {
        Object* object = ProduceObject(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Shader* shader = static_cast<Shader*>(object);
        shader->SetScript(kEverything);
        // The shader lists itself, so the stored form has an entry in its dependency list.
        shader->GetDependencies().push_back(PPtr<Shader>(shader->GetInstanceID()));
        dynamic_array<uint8_t> image(kMemTempAlloc);
        // Must come before the object is destroyed; from here on only the bytes in image are used.
        WriteObjectToMemory(*shader, image, 0);
        DestroySingleObject(shader);
        // Built from pointer and size, because binary data may hold zero bytes.
        const std::string stored(reinterpret_cast<const char*>(image.data()), image.size());
        // The last escape is octal, so its value is 8: 8 % 3 = 2 and 8 / 3 = 2. Selectors 6, 7 and
        // 8 thus read the stored form on Metal, OpenGL ES 2 and OpenGL ES 3.
        for (char selector : {'\6', '\7', '\10'})
            seeds.push_back(selector + stored);
        AppendWithDamagedCopies(seeds, stored, 0, 3, 40, 0x41, std::string(1, '\10'));
    }
    // LumaformFuzzOne answers 0 whatever the input, so the real test is that each call returns: it
    // aborts the process when a parse leaves states behind. An abort also ends the run before the
    // seeds are written.
    for (const std::string& seed : seeds)
        EXPECT_EQ(LumaformFuzzOne(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()), 0);
    WriteFuzzSeeds("lumaform", seeds);
}
}  // namespace
