/*
 * Pins the Metal shader text generated from a FixedFunctionKey, and the uniform layout registered
 * to go with that text. A test builds a zeroed key, sets the fields it cares about, and compares
 * the generated source either whole or by searching for pieces of it. The constants at the top
 * hold text that several expected sources share, so a change to the generator's wording,
 * whitespace or member order has to be repeated there. The last test covers the binding side: it
 * checks that the registered names, sizes and byte offsets agree with the two uniform structs
 * spelled out in the shader text.
 */
#include "../fixedfunction/FixedFunctionTestSupport.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/metal/FixedFunctionMetal.h"
#include "render/shaders/FastPropertyName.h"
#include "tests/support/LogCapture.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ffwords;

namespace
{
// Each separately generated source starts with this text, while a combined program has it once.
// The fog test cuts it off by its length, so it must stay the exact prefix of both parts.
const char* const kIncludes = "#include <metal_stdlib>\nusing namespace metal;\n";

// Expected in the vertex source even when the key has no lighting, as the first test shows.
// Absence checks therefore look for variables of these types and not for the type names.
const char* const kParameterStructs =
    "struct LightSourceParameters\n"
    "{\n"
    "\tfloat4\tdiffuse;\n"
    "\tfloat4\tposition;\n"
    "\tfloat4\tatten;\n"
    "\tfloat3\tspotDirection;\n"
    "};\n"
    "struct MaterialParameters\n"
    "{\n"
    "\tfloat4\tdiffuse;\n"
    "\tfloat4\tspecular;\n"
    "\tfloat\tshininess;\n"
    "};\n";

// Member order fixes the byte offsets that the uniform buffer test expects. The three matrices
// take 64 bytes each, so textureST0 starts at 192, and every later member is a float4 of 16 bytes.
// Inserting or moving a member here means changing the offsets and name order in that test too.
const char* const kVertexUniformStruct =
    "struct ffpMtlVProgUniform\n"
    "{\n"
    "\tfloat4x4\tmvp;\n"
    "\tfloat4x4\tmv;\n"
    "\tfloat4x4\tnormalMatrix;\n"
    "\tfloat4\ttextureST0;\n"
    "\tfloat4\ttextureST1;\n"
    "\tfloat4\ttextureST2;\n"
    "\tfloat4\ttextureST3;\n"
    "\tfloat4\tfogColor;\n"
    "\tfloat4\tfogParams;\n"
    "\tfloat4\tlightmodel_ambient;\n"
    "\tfloat4\tff_color;\n"
    "\tfloat4\tmat_ambient;\n"
    "\tfloat4\tmat_diffuse;\n"
    "\tfloat4\tmat_specular;\n"
    "\tfloat4\tmat_shininess;\n"
    "\tfloat4\tmat_emission;\n"
    "\tfloat4\tlight0Diffuse;\n\tfloat4\tlight1Diffuse;\n\tfloat4\tlight2Diffuse;\n\tfloat4\tlight3Diffuse;\n"
    "\tfloat4\tlight4Diffuse;\n\tfloat4\tlight5Diffuse;\n\tfloat4\tlight6Diffuse;\n\tfloat4\tlight7Diffuse;\n"
    "\tfloat4\tlight0Position;\n\tfloat4\tlight1Position;\n\tfloat4\tlight2Position;\n\tfloat4\tlight3Position;\n"
    "\tfloat4\tlight4Position;\n\tfloat4\tlight5Position;\n\tfloat4\tlight6Position;\n\tfloat4\tlight7Position;\n"
    "\tfloat4\tlight0SpotDirection;\n\tfloat4\tlight1SpotDirection;\n\tfloat4\tlight2SpotDirection;\n\tfloat4\tlight3SpotDirection;\n"
    "\tfloat4\tlight4SpotDirection;\n\tfloat4\tlight5SpotDirection;\n\tfloat4\tlight6SpotDirection;\n\tfloat4\tlight7SpotDirection;\n"
    "\tfloat4\tlight0Atten;\n\tfloat4\tlight1Atten;\n\tfloat4\tlight2Atten;\n\tfloat4\tlight3Atten;\n"
    "\tfloat4\tlight4Atten;\n\tfloat4\tlight5Atten;\n\tfloat4\tlight6Atten;\n\tfloat4\tlight7Atten;\n"
    "};\n";

// The fragment output, the fragment uniforms and the start of the fragment function.
const char* const kFragmentOutputAndUniforms =
    "struct ffpMtlFShaderOutput\n"
    "{\n"
    "\tfloat4 fragData0 [[color(0)]];\n"
    "};\n"
    "struct ffpMtlFShaderUniform\n"
    "{\n"
    "\tfloat4\ttextureEnvColor0;\n"
    "\tfloat4\ttextureEnvColor1;\n"
    "\tfloat4\ttextureEnvColor2;\n"
    "\tfloat4\ttextureEnvColor3;\n"
    "\tfloat4\talphaTestReference;\n"
    "};\n"
    "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n"
    "\tffpMtlFShaderInput mtl_i [[stage_in]],\n";

// Opening statements common to every complete vertex function expected here. screen_pos has to be
// written first because the fog statements at the end of the function read its z.
const char* const kVertexMainStart =
    "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& mtl_u [[buffer(0)]])\n"
    "{\n"
    "\tffpMtlVProgOutput mtl_o;\n"
    "\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n"
    "\tmtl_o.point_sz = 1.0f;\n";

// These wrappers copy the generated text into a std::string within the return expression, so a
// temporary result is still alive when its c_str() is read.
std::string Program(const FixedFunctionKey& key) { return GenerateFixedFunctionProgramMetal(key).c_str(); }
std::string VertexSource(const FixedFunctionKey& key) { return GenerateFixedFunctionVertexSourceMetal(key).c_str(); }
std::string FragmentSource(const FixedFunctionKey& key) { return GenerateFixedFunctionFragmentSourceMetal(key).c_str(); }
// Plain substring search, so tabs, double spaces and line breaks in the piece must match the
// generated text exactly. A misspelt piece makes an absence check pass without testing anything.
bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Builds a key with lighting switched on and everything else zero: no textures, no fog and no
// alpha test. Each light takes one hex digit of lightTypes, lowest digit first. In the cases below
// 1 gives a directional light, 2 a point light and 0 a spot light, so 0x21 is a directional light
// 0 and a point light 1.
FixedFunctionKey LitKey(uint8_t lightCount, uint32_t lightTypes, uint8_t flags)
{
    FixedFunctionKey key = {};
    // The bitwise or promotes its operands to int, hence the cast back to the width of the flags
    // field.
    key.flags = static_cast<uint8_t>(kFFKeyLighting | flags);
    key.lightCount = lightCount;
    key.lightTypes = lightTypes;
    return key;
}

// GoogleTest creates a new fixture object for each test, so the log capture begins before SetUp
// and ends after the test body.
class FixedFunctionMetalTest : public ::testing::Test
{
protected:
    // Runs before each test body, so the memory labels are set up before any generator or
    // parameter object is used.
    void SetUp() override { InitializeMemoryLabelIDs(); }
    LogCapture m_Log;
};
}  // namespace

// Compares a whole program character by character, including its mix of tabs and spaces. With no
// lighting flags the vertex colour passes straight through, and the single stage multiplies it by
// the texture.
TEST_F(FixedFunctionMetalTest, CompleteProgramOfOneModulatingStage)
{
    FixedFunctionKey key = {};
    key.textureCount = 1;
    // The colour and alpha words are equal, and the expected combiner is one statement on .rgba.
    // Stage 0 has no earlier result, so its prev is the interpolated vertex colour.
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulate;
    // The leading std::string makes each + an append, since two C string pointers cannot be added.
    // Attribute numbers run in declaration order: position 0, colour 1, texcoord0 2.
    const std::string expected = std::string(kIncludes) +
        "\n\n/* Vertex Program */\n\n"
        "struct ffpMtlVProgInput\n"
        "{\n"
        "\tfloat4\tpos [[attribute(0)]];\n"
        "\tfloat4 color [[attribute(1)]];\n"
        "\tfloat2 texcoord0 [[attribute(2)]];\n"
        "};\n"
        "struct ffpMtlVProgOutput\n"
        "{\n"
        "\tfloat4\tscreen_pos [[position]];\n"
        "\tfloat4\tv_color;\n"
        "\tfloat2 texcoord0;\n"
        "\tfloat\tpoint_sz [[point_size]];\n"
        "};\n"
        "\n" + kParameterStructs + kVertexUniformStruct + kVertexMainStart +
        "\tmtl_o.texcoord0 = mtl_i.texcoord0 * mtl_u.textureST0.xy + mtl_u.textureST0.zw;\n"
        "\tfloat4 vertexColor = mtl_i.color;\n"
        "    mtl_o.v_color = vertexColor;\n"
        "\treturn mtl_o;\n"
        "};\n"
        "\n\n/* Fragment Shader */\n\n"
        "struct ffpMtlFShaderInput\n"
        "{\n"
        "\tfloat4 v_color;\n"
        "\tfloat2 texcoord0;\n"
        "};\n" + kFragmentOutputAndUniforms +
        "\ttexture2d<float> tex0 [[texture(0)]], sampler smp0 [[sampler(0)]],\n"
        "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n"
        ")\n"
        "{\n"
        "\tffpMtlFShaderOutput mtl_o;\n"
        "    float4 color = mtl_i.v_color;\n"
        "    {\n"
        "        /* Combiner 0 */\n"
        "\t\tfloat4 texture = tex0.sample(smp0, mtl_i.texcoord0);\n"
        "\t\tfloat4 prev = mtl_i.v_color;\n"
        "\t\t(void)prev;\n"
        "        color = (texture).rgba * (prev).rgba;\n"
        "    }\n"
        "\tmtl_o.fragData0 = color;\n"
        "\treturn mtl_o;\n"
        "};\n";
    EXPECT_EQ(Program(key), expected);
}

// Covers the complete lighting helpers and the fog code in both shader stages, then checks that
// the combined program is built from the same two texts.
TEST_F(FixedFunctionMetalTest, CompleteSourcesOfOneDirectionalLightWithLinearFog)
{
    const FixedFunctionKey key = LitKey(1, 0x1, kFFKeyAllLightsDirectional | kFFKeyHasNormals);
    FixedFunctionKey fogged = key;
    fogged.fogMode = 1;
    // All the light helpers are expected although the key has one directional light and calls
    // computeDirLight alone. No vertex colour is read, so the normal moves up to attribute 1. In
    // the spot helper, atten.x is a threshold and atten.y a scale: with 0.8 and 5, a rho of 0.9
    // gives (0.9 - 0.8) * 5 = 0.5.
    const std::string vertex = std::string(kIncludes) +
        "struct ffpMtlVProgInput\n"
        "{\n"
        "\tfloat4\tpos [[attribute(0)]];\n"
        "\tfloat3 normal [[attribute(1)]];\n"
        "};\n"
        "struct ffpMtlVProgOutput\n"
        "{\n"
        "\tfloat4\tscreen_pos [[position]];\n"
        "\tfloat4\tv_color;\n"
        "    float4 fogColorPreMul;\n"
        "    float4 fogVar;\n"
        "\tfloat\tpoint_sz [[point_size]];\n"
        "};\n"
        "\n" + kParameterStructs +
        "float3 direction(float4 from, float4 to);\n"
        "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat);\n"
        "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);\n"
        "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat);\n"
        "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat);\n"
        "float3 direction(float4 from, float4 to)\n"
        "{\n"
        "\treturn (to.xyz * from.w - from.xyz * to.w);\n"
        "}\n"
        "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat)\n"
        "{\n"
        "\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0f);\n"
        "\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;\n"
        "\treturn color;\n"
        "}\n"
        "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)\n"
        "{\n"
        "\tfloat3 dirToLight = light.position.xyz;\n"
        "\treturn saturate(computeLighting(light, dirToLight, eyeNormal, mat));\n"
        "}\n"
        "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)\n"
        "{\n"
        "\tfloat3 dirToLight = direction(eyePosition, light.position);\n"
        "\tfloat distSqr = dot(dirToLight, dirToLight);\n"
        "\tfloat att = 1.0f / (1.0f + light.atten.z * distSqr);\n"
        "    dirToLight *= rsqrt(distSqr);\n"
        "\treturn saturate(att * computeLighting(light, dirToLight, eyeNormal, mat));\n"
        "}\n"
        "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)\n"
        "{\n"
        "\tfloat3 dirToLight = direction(eyePosition, light.position);\n"
        "\tfloat distSqr = dot(dirToLight, dirToLight);\n"
        "\tfloat att = 1.0f / (1.0f + light.atten.z * distSqr);\n"
        "    dirToLight *= rsqrt(distSqr);\n"
        "\tfloat rho = max(dot(dirToLight, light.spotDirection), 0.0f);\n"
        "\tfloat spotAtt = saturate((rho - light.atten.x) * light.atten.y);\n"
        "\treturn saturate(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat));\n"
        "}\n" + kVertexUniformStruct + kVertexMainStart +
        "\tfloat3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb * mtl_u.lightmodel_ambient.rgb;\n"
        "\tMaterialParameters mat;\n"
        "\tmat.diffuse = mtl_u.mat_diffuse;\n"
        "\tmat.specular = mtl_u.mat_specular;\n"
        "\tmat.shininess = mtl_u.mat_shininess.x;\n"
        "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n"
        "\tLightSourceParameters light0;\n"
        "\tlight0.diffuse = mtl_u.light0Diffuse;\n"
        "\tlight0.position = mtl_u.light0Position;\n"
        "\tlight0.spotDirection = mtl_u.light0SpotDirection.xyz;\n"
        "\tlight0.atten = mtl_u.light0Atten;\n"
        "\tcolor += computeDirLight(light0, eyeNormal, mat);\n"
        "    float alpha = mtl_u.mat_diffuse.a;\n"
        "    mtl_o.v_color = float4(color, alpha);\n"
        "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n"
        "\tmtl_o.fogVar.a = 1.0;\n"
        "\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n"
        "\treturn mtl_o;\n"
        "};\n";
    // The vertex stage has already multiplied the fog colour by 1 - fogVar, so the fragment stage
    // needs one multiply and one add. With fogVar 0.25, a colour channel of 0.8 and fog of 0.4
    // give 0.8 * 0.25 + 0.4 * 0.75 = 0.5. Setting fogVar.a to 1 makes the premultiplied fog alpha
    // 0, so fog leaves the alpha unchanged.
    const std::string fragment = std::string(kIncludes) +
        "struct ffpMtlFShaderInput\n"
        "{\n"
        "\tfloat4 v_color;\n"
        "    float4 fogColorPreMul;\n"
        "    float4 fogVar;\n"
        "};\n" + kFragmentOutputAndUniforms +
        "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n"
        ")\n"
        "{\n"
        "\tffpMtlFShaderOutput mtl_o;\n"
        "    float4 color = mtl_i.v_color;\n"
        "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n"
        "\tmtl_o.fragData0 = color;\n"
        "\treturn mtl_o;\n"
        "};\n";
    // The two parts are checked on their own first, so a mismatch here points to the stage at
    // fault before the combined text is compared.
    EXPECT_EQ(VertexSource(fogged), vertex);
    EXPECT_EQ(FragmentSource(fogged), fragment);
    // The one-library form is the two parts under their headings.
    EXPECT_EQ(Program(fogged), std::string(kIncludes) + "\n\n/* Vertex Program */\n\n" + vertex.substr(strlen(kIncludes)) +
                                   "\n\n/* Fragment Shader */\n\n" + fragment.substr(strlen(kIncludes)));
}

// A stage counts as sampled when its colour or alpha word reads the texture through an operation
// the generator supports. The second half shows what follows for attributes, arguments and
// coordinates when a stage in the middle does not sample.
TEST_F(FixedFunctionMetalTest, OnlyStagesThatReadTheirTextureSampleIt)
{
    // Each row puts the texture in a different operand position, including the lerp factor and the
    // multiplier, and one row has it in the alpha word alone. The mask 0xFF00FF00 clears bits 0 to
    // 7 and 16 to 23 of kModulate, and that row expects the texture read to be gone. Operations 3
    // and 6 name the texture as a source and still must not sample it.
    const struct
    {
        const char* what;
        uint32_t color;
        uint32_t alpha;
        bool sampled;
    } cases[] = {
        {"texture alone", kDefaultColor, kDefaultColor, true},
        {"previous times constant", kModulate & 0xFF00FF00u, kModulate & 0xFF00FF00u, false},
        {"texture only in the alpha word", Word(0, Source(kPrevious)), Word(0, Source(kTexture, 1)), true},
        {"texture as the lerp factor", Lerp(Source(kPrevious), Source(kConstant), kTexture), Word(0, Source(kPrevious)), true},
        {"texture as the multiplier", MultiplyAdd(Source(kPrevious), kTexture, Source(kPrimary)), Word(0, Source(kPrevious)), true},
        {"texture in an unsupported operation", Word(3, Source(kTexture)), Word(6, Source(kTexture)), false},
        {"constant and vertex colour", Word(2, Source(kConstant), Source(kPrimary)), Word(4, Source(kPrimary), Source(kConstant)), false},
    };
    for (const auto& c : cases)
    {
        // Adds the row's description to any failure message, since all rows share the same
        // expectation line.
        SCOPED_TRACE(c.what);
        FixedFunctionKey key = {};
        key.textureCount = 1;
        key.colorCombiner[0] = c.color;
        key.alphaCombiner[0] = c.alpha;
        EXPECT_EQ(IsStageTextureSampled(key, 0), c.sampled);
    }

    // Stage 1 reads only the previous result and its constant colour: it keeps
    // its texture argument but has no coordinate; stage 2 takes the next attribute.
    FixedFunctionKey key = {};
    key.textureCount = 3;
    // Bit n stands for stage n, so 4 (1 << 2) makes stage 2 a cube map. Its coordinate becomes a
    // float3 and its argument a texturecube, while stages 0 and 1 stay 2D.
    key.cubeTexCoordMask = 4;
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulate;
    // This word multiplies the previous result by the constant colour. From stage 1 on, the
    // previous result is the running color variable and no longer the vertex colour.
    key.colorCombiner[1] = key.alphaCombiner[1] = Word(1, Source(kPrevious), Source(kConstant));
    key.colorCombiner[2] = key.alphaCombiner[2] = kDefaultColor;
    const std::string program = Program(key);
    // Attribute numbers are packed while coordinate names keep their stage number: texcoord0 takes
    // attribute 2 and texcoord2 takes 3, because stage 1 uses none. Texture and sampler slots are
    // not packed, so tex2 stays at slot 2.
    for (const char* piece : {"\tfloat2 texcoord0 [[attribute(2)]];\n", "\tfloat3 texcoord2 [[attribute(3)]];\n",
                              "\ttexture2d<float> tex1 [[texture(1)]], sampler smp1 [[sampler(1)]],\n",
                              "\ttexturecube<float> tex2 [[texture(2)]], sampler smp2 [[sampler(2)]],\n",
                              "\tmtl_o.texcoord2 = mtl_i.texcoord2;\n",
                              "        /* Combiner 1 */\n\t\tfloat4 prev = color;\n\t\t(void)prev;\n"
                              "        color = (prev).rgba * (mtl_u.textureEnvColor1).rgba;\n",
                              "\t\tfloat4 texture = tex2.sample(smp2, mtl_i.texcoord2);\n"})
        EXPECT_TRUE(Has(program, piece)) << piece;
    // Covers the vertex input, the vertex output and the fragment input together, as the combined
    // program contains all three.
    EXPECT_FALSE(Has(program, "texcoord1"));
    EXPECT_FALSE(Has(program, "tex1.sample"));
    // The mtl_u. prefix matters: the uniform struct declares textureST2 for every key, so the bare
    // name would always be found.
    EXPECT_FALSE(Has(program, "mtl_u.textureST2"));   // cube coordinates pass through
}

// Checks which inputs and statements the vertex source has for combinations of lighting, colour
// and normal flags, then the fog statements for each mode.
TEST_F(FixedFunctionMetalTest, VertexColourLightsAndFogEdgeCases)
{
    // Absent pieces are cut so that they match statements and not helper signatures.
    // "MaterialParameters mat;" is the local variable, whereas the helpers have "mat)" in their
    // parameter lists. "eyePosition  =" keeps the two spaces of the generated statement; with one
    // space the check could never fail. The row without lights still expects emission and ambient,
    // because those terms do not depend on a light.
    const struct
    {
        const char* what;
        FixedFunctionKey key;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {"lighting without colour material reads no vertex colour",
         LitKey(1, 0x2, kFFKeyHasNormals),
         {"\tfloat3 normal [[attribute(1)]];\n", "\tfloat3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb",
          "\tmat.diffuse = mtl_u.mat_diffuse;\n", "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n",
          "\tcolor += computePointLight(light0, eyePosition, eyeNormal, mat);\n"},
         {"float4 color [[attribute", "vertexColor"}},
        {"the constant colour stands in for the vertex colour",
         [] { FixedFunctionKey k = {}; k.flags = kFFKeyNoVertexColor; return k; }(),
         {"\tfloat4 vertexColor = mtl_u.ff_color;\n", "    mtl_o.v_color = vertexColor;\n"},
         {"float4 color [[attribute", "mtl_i.color"}},
        {"ambient and diffuse from the vertex colour",
         LitKey(1, 0x0, kFFKeyHasNormals | kFFKeyColorMaterialAmbientDiffuse | kFFKeySpecular),
         {"\tfloat4 color [[attribute(1)]];\n", "\tfloat3 normal [[attribute(2)]];\n", "\tfloat4 vertexColor = mtl_i.color;\n",
          "\tfloat3 color = mtl_u.mat_emission.rgb + vertexColor.rgb * mtl_u.lightmodel_ambient.rgb;\n",
          "\tmat.diffuse = vertexColor;\n", "    float alpha = vertexColor.a;\n",
          "\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;\n",
          "\tcolor += computeSpotLight(light0, eyePosition, eyeNormal, mat);\n"},
         {}},
        {"emission from the constant colour",
         LitKey(0, 0, kFFKeyAllLightsDirectional | kFFKeyColorMaterialEmission | kFFKeyNoVertexColor),
         {"\tfloat4 vertexColor = mtl_u.ff_color;\n", "\tfloat3 color = vertexColor.rgb + mtl_u.mat_ambient.rgb"},
         {"float4 color [[attribute", "MaterialParameters mat;", "LightSourceParameters light0"}},
        {"lights without normals contribute nothing",
         LitKey(2, 0x21, 0),
         {"\tfloat3 color = mtl_u.mat_emission.rgb", "    float alpha = mtl_u.mat_diffuse.a;\n"},
         {"normal [[attribute", "eyeNormal =", "eyePosition  =", "color += compute", "MaterialParameters mat;"}},
        {"all-directional lights need no eye position",
         LitKey(2, 0x11, kFFKeyAllLightsDirectional | kFFKeyHasNormals),
         {"\tcolor += computeDirLight(light1, eyeNormal, mat);\n"},
         {"eyePosition  ="}},
        {"no lighting: no lighting functions", {}, {"    mtl_o.v_color = vertexColor;\n"}, {"computeLighting", "float3 color ="}},
    };
    // An empty present or absent list just skips its loop. Only the vertex source is generated
    // here, so no fragment text can satisfy a piece by accident.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string vertex = VertexSource(c.key);
        for (const char* piece : c.present)
            EXPECT_TRUE(Has(vertex, piece)) << piece;
        for (const char* piece : c.absent)
            EXPECT_FALSE(Has(vertex, piece)) << piece;
    }

    // Fog: the statements of each mode; mode 0 has no fog members anywhere.
    const struct
    {
        int mode;
        const char* statements;
    } fogCases[] = {
        {1, "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n"
            "\tmtl_o.fogVar.a = 1.0;\n"},
        {2, "\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;\n"
            "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n"
            "\tmtl_o.fogVar.a = 1.0;\n"},
        {3, "\tfloat _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;\n"
            "\t_patchFog = _patchFog * _patchFog;\n"
            "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n"
            "\tmtl_o.fogVar.a = 1.0;\n"
            "\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n"
            "\treturn mtl_o;\n"},
    };
    // Modes 2 and 3 fall off as powers of two. If the scaled depth is 2, mode 2 gives exp2(-2) =
    // 0.25, and mode 3 squares it first and gives exp2(-4) = 0.0625. The mode 3 text runs on to
    // the return statement, so it also fixes where the premultiplied colour is computed.
    for (const auto& c : fogCases)
    {
        FixedFunctionKey key = {};
        key.fogMode = static_cast<int8_t>(c.mode);
        EXPECT_TRUE(Has(Program(key), c.statements)) << c.mode;
    }
    const FixedFunctionKey noFog = {};
    const std::string program = Program(noFog);
    EXPECT_FALSE(Has(program, "fogVar"));
    EXPECT_FALSE(Has(program, "fogColorPreMul"));
    // The return directly after the colour write shows that no fog statement is left between them.
    EXPECT_TRUE(Has(program, "    mtl_o.v_color = vertexColor;\n\treturn mtl_o;\n"));
}

// Runs through functions 0 to 8. A comparison function discards the fragment when its test fails,
// so the generated operator is the opposite of the one that lets a fragment pass.
TEST_F(FixedFunctionMetalTest, AlphaTest)
{
    for (int function = 0; function <= 8; ++function)
    {
        SCOPED_TRACE(function);
        FixedFunctionKey key = {};
        key.alphaTestFunc = static_cast<uint8_t>(function);
        const std::string fragment = FragmentSource(key);
        // Indexed by function - 2, so the order matters. Function 2 passes alphas below the
        // reference and therefore discards on >=: with a reference of 0.5, an alpha of 0.5 is
        // discarded and 0.49 is kept.
        const char* const operators[] = {" >= ", " != ", " > ", " <= ", " == ", " < "};
        // Function 1 lets nothing pass and discards without a condition. Functions 0 and 8 reach
        // the last branch and must produce no discard at all, which is why a zeroed key has no
        // alpha test. The searched text runs up to the fragData0 write, so the discard must come
        // directly before it.
        if (function == 1)
            EXPECT_TRUE(Has(fragment, "    float4 color = mtl_i.v_color;\n        discard_fragment();\n\tmtl_o.fragData0 = color;\n"));
        else if (function >= 2 && function <= 7)
            EXPECT_TRUE(Has(fragment, std::string("    if(color.a") + operators[function - 2] +
                                          "mtl_u.alphaTestReference.a)\n        discard_fragment();\n\tmtl_o.fragData0"));
        else
            EXPECT_FALSE(Has(fragment, "discard_fragment"));
    }
}

// Checks that binding describes both uniform blocks completely: one buffer per stage, each member
// at its offset, and nothing registered outside the buffers.
TEST_F(FixedFunctionMetalTest, UniformBuffersAreRegisteredAtTheirOffsets)
{
    GpuProgramParameters vertex;
    GpuProgramParameters fragment;
    // A leftover buffer with another name, size and slot. The size check after binding expects one
    // buffer, so binding must replace earlier contents and not add to them.
    vertex.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex("_Stale"), 16, 3);
    BindFixedFunctionUniformsMetal(vertex, fragment);

    // These are assertions that stop the test, because element 0 of each list is read right after
    // them.
    ASSERT_EQ(vertex.GetConstantBuffers().size(), 1u);
    ASSERT_EQ(fragment.GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBuffer& vb = vertex.GetConstantBuffers()[0];
    const GpuProgramParameters::ConstantBuffer& fb = fragment.GetConstantBuffers()[0];
    EXPECT_EQ(vb.nameID, FastPropertyName::GetOrRegisterIndex("ffpMtlVProgUniform"));
    // Three 64-byte matrices and 45 vectors of 16 bytes: 192 + 720 = 912. The names and the bind
    // index 0 must match the struct names and the [[buffer(0)]] arguments in the shader text.
    EXPECT_EQ(vb.size, 912);
    EXPECT_EQ(vb.bindIndex, 0);
    EXPECT_EQ(fb.nameID, FastPropertyName::GetOrRegisterIndex("ffpMtlFShaderUniform"));
    // Five float4 members of 16 bytes: four texture environment colours and the alpha test
    // reference.
    EXPECT_EQ(fb.size, 80);
    EXPECT_EQ(fb.bindIndex, 0);
    EXPECT_EQ(vertex.GetStatus(), GpuProgramParameters::kStatusReady);
    EXPECT_EQ(fragment.GetStatus(), GpuProgramParameters::kStatusReady);

    // The matrices are per-object matrices of the block, not values.
    const struct { int slot; int offset; } matrices[] = {
        {kShaderInstanceMatMVP, 0}, {kShaderInstanceMatMV, 64}, {kShaderInstanceMatNormalMatrix, 128}};
    for (const auto& m : matrices)
    {
        const BuiltinMatrixParamSlot& slot = vertex.GetBuiltinMatrixSlot(m.slot);
        EXPECT_EQ(slot.location, m.offset);
        EXPECT_EQ(slot.rows, 4);
        EXPECT_EQ(slot.columns, 4);
        // The word packs the buffer's name index into the low 16 bits and its size into the high
        // 16 bits, so the name index has to stay below 65536 for this equality to hold.
        EXPECT_EQ(slot.constantBufferWord, vb.nameID | (912 << 16));
    }
    // A location of -1 marks a matrix that the block does not contain.
    EXPECT_EQ(vertex.GetBuiltinMatrixSlot(kShaderInstanceMatM).location, -1);

    // Every other member is a four-component vector every 16 bytes from 192.
    const char* const vectors[] = {
        "_glesTextureST0", "_glesTextureST1", "_glesTextureST2", "_glesTextureST3", "_glesFogColor", "_glesFogParams",
        "glstate_lightmodel_ambient", "_glesFFColor", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
        "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess", "_glesFrontMaterial.emission"};
    // The first byte after the three matrices. The running offset follows the struct's member
    // order, so the name list above must keep that order as well.
    int offset = 192;
    // Looks a vector up by property name and checks its place in the buffer. The buffer index
    // starts at -2 so that a lookup which never sets it fails the comparison with 0. The ASSERT
    // leaves just this lambda, before the null pointer is read, and the caller's loop goes on with
    // the next name.
    auto expectVector = [&](const GpuProgramParameters& params, const std::string& name, int at) {
        int buffer = -2;
        const GpuProgramParameters::ValueParameter* value = params.FindValueParam(FastPropertyName::GetOrRegisterIndex(name.c_str()), &buffer);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(buffer, 0) << name;
        EXPECT_EQ(value->index, at) << name;
        EXPECT_EQ(value->columns, 4) << name;
        EXPECT_EQ(value->isMatrix, 0) << name;
    };
    for (const char* name : vectors)
    {
        expectVector(vertex, name, offset);
        offset += 16;
    }
    // All eight lights of one group come before the next group, as in the struct. The groups start
    // at 400, 528, 656 and 784, so quarn_LightPosition2 is expected at 528 + 2 * 16 = 560.
    for (const char* group : {"_glesLightColor", "quarn_LightPosition", "quarn_SpotDirection", "quarn_LightAtten"})
        for (int i = 0; i < 8; ++i)
        {
            expectVector(vertex, group + std::to_string(i), offset);
            offset += 16;
        }
    // The walk ends exactly at the buffer size, so the names checked account for the whole block
    // with no gap and no tail.
    EXPECT_EQ(offset, 912);
    // 13 single vectors plus 4 groups of 8 lights. The count catches an extra parameter that the
    // lookups by name would miss.
    EXPECT_EQ(vb.valueParams.size(), 45u);
    // Values must sit inside the constant buffer; none may be registered loose on the program.
    EXPECT_TRUE(vertex.GetValueParams().empty());

    const char* const fragmentVectors[] = {"_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2",
                                           "_glesTextureEnvColor3", "_glesAlphaTestReference"};
    // Offsets run 0, 16, 32, 48 and 64, in the member order of the fragment uniform struct.
    for (int i = 0; i < 5; ++i)
        expectVector(fragment, fragmentVectors[i], 16 * i);
    EXPECT_EQ(fb.valueParams.size(), 5u);
}
