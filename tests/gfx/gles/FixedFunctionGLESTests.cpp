/*
 * Checks how device state becomes a FixedFunctionKey, how a key becomes vertex and fragment shader
 * text, and how shaders and programs are cached by key. The text tests compare strings and create
 * no device, while the compile and cache tests create one and hand the text to the driver. What
 * the generators write depends on the key, on the GLSL version and on the hasUniformBuffers
 * capability. That capability is shared by the whole process, so tests change it only for a
 * limited scope. The key tests stand between the two groups: they fill a state object or a key by
 * hand and compare fields or orderings.
 */
#include "GLESTestSupport.h"
#include "LinkTestProgram.h"
#include "ScopedBrokenShaders.h"
#include "../fixedfunction/FixedFunctionTestSupport.h"
#include "gfx/gles/DeviceStateGLES.h"
#include "gfx/gles/FixedFunctionGLES.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "render/shaders/FastPropertyName.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ffwords;

namespace
{
// Sets whether the device binds uniform buffers for as long as it lives.
class ScopedUniformBuffers
{
public:
    // The member initialiser runs before the body, so m_Saved holds the value from before the
    // override. Objects can be nested, since each one puts back what it found.
    explicit ScopedUniformBuffers(bool on) : m_Saved(GetGraphicsCaps().gles.hasUniformBuffers)
    {
        GetGraphicsCaps().gles.hasUniformBuffers = on;
    }
    ~ScopedUniformBuffers() { GetGraphicsCaps().gles.hasUniformBuffers = m_Saved; }

private:
    bool m_Saved;
};

// The returned string is built from c_str() before the temporary source is destroyed, so the
// caller owns a copy of its own.
std::string Vertex(const FixedFunctionKey& key, int version) { return GenerateFixedFunctionVertexShaderGLES(key, version).c_str(); }
std::string Fragment(const FixedFunctionKey& key, int version) { return GenerateFixedFunctionFragmentShaderGLES(key, version).c_str(); }

// Matches are exact, so the pieces in the tests carry their indentation and line ends. A change of
// white space in the generator fails them.
bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
int Count(const std::string& text, const std::string& piece)
{
    int count = 0;
    // The search resumes one character after the last hit, so overlapping hits would count
    // separately.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Lighting with lights of the given types (nibbles, light 0 first); the
// all-directional flag follows the types.
FixedFunctionKey LitKey(std::initializer_list<int> types)
{
    // The flags start with all-directional set, and the first light of another type clears it. An
    // empty list therefore keeps the flag. In the texts below type 0 gives a spot light, 1 a
    // directional light and 2 a point light.
    FixedFunctionKey key = {};
    key.flags = kFFKeyLighting | kFFKeyAllLightsDirectional;
    int i = 0;
    for (int type : types)
    {
        // The word has room for eight 4-bit types, and a shift by 32 or more would be undefined.
        // {1, 2} gives 0x21. Lights past the eighth are left out of the word but still count in
        // lightCount and still affect the flag.
        if (i < 8)
            key.lightTypes |= static_cast<uint32_t>(type) << (4 * i);
        if (type != 1)
            key.flags &= ~kFFKeyAllLightsDirectional;
        ++i;
    }
    key.lightCount = static_cast<uint8_t>(i);
    return key;
}

// Fixture for tests that look at generated text only. It holds the uniform-buffer capability off,
// so matrices are written as plain uniforms at every version unless a test overrides that.
class FixedFunctionGLESTextTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeMemoryLabelIDs(); }
    ScopedUniformBuffers m_NoUniformBuffers{false};
    LogCapture m_Log;
};
}  // namespace

TEST_F(FixedFunctionGLESTextTest, CompleteTextsOfAnUnlitFoggedStage)
{
    // A zeroed key has no lighting and does not carry the no-vertex-colour flag, so the colour
    // comes from the _glesColor attribute.
    FixedFunctionKey key = {};
    key.textureCount = 1;
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulate;
    key.fogMode = 1;
    key.alphaTestFunc = 5;
    // Comparing the whole text pins the order of declarations and statements too. The fog lines
    // read gl_Position.z and so have to follow the line that writes it.
    EXPECT_EQ(Vertex(key, 100),
              "    uniform highp mat4 glstate_matrix_mvp;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              "uniform highp vec4 _glesFogParams;\n"
              "uniform lowp vec4 _glesFogColor;\n"
              "varying lowp vec4 _glesFogColorPreMul;\n"
              "varying lowp vec4 _glesFogVar;\n"
              "attribute mediump vec4 _glesMultiTexCoord0;\n"
              "uniform highp vec4 _glesTextureST0;\n"
              "varying mediump vec2 v_texCoord0;\n"
              "\n"
              "void main()\n"
              "{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    gl_PointSize = 1.0;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    v_texCoord0 = _glesMultiTexCoord0.xy * _glesTextureST0.xy + _glesTextureST0.zw;\n"
              "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); _glesFogVar.a = 1.0;\n"
              "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n"
              "    v_color = vertexColor;\n"
              "}\n");
    // Colour and alpha use the same word, so one rgba statement does for the stage. The vertex
    // shader sets _glesFogVar.a to 1, which makes the alpha of _glesFogColorPreMul 0, so fog
    // leaves alpha as it was. The test discards where the comparison fails, hence <= for function
    // 5.
    EXPECT_EQ(Fragment(key, 100),
              "varying lowp vec4 v_color;\n"
              "uniform lowp float _glesAlphaTestReference;\n"
              "varying lowp vec4 _glesFogColorPreMul;\n"
              "varying lowp vec4 _glesFogVar;\n"
              "varying mediump vec2 v_texCoord0;\n"
              "uniform sampler2D u_sampler0;\n"
              "uniform lowp vec4 _glesTextureEnvColor0;\n"
              "\n"
              "void main()\n"
              "{\n"
              "    lowp vec4 color = v_color;\n"
              "    {\n"
              "        /* Combiner 0 */\n"
              "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
              "        lowp vec4 prev = v_color;\n"
              "        color = (texture).rgba * (prev).rgba;\n"
              "    }\n"
              "    gl_FragColor = color * _glesFogVar + _glesFogColorPreMul;\n"
              "    if (color.a <=_glesAlphaTestReference)\n"
              "        discard;\n"
              "}\n");
}

TEST_F(FixedFunctionGLESTextTest, VersionDecidesQualifiersSamplingAndOutput)
{
    FixedFunctionKey key = {};
    key.textureCount = 2;
    // Bit 1 makes unit 1 a cube map: its coordinate becomes a vec3 and its sampler a samplerCube,
    // while unit 0 stays two-dimensional with a vec2.
    key.cubeTexCoordMask = 2;
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulate;
    key.colorCombiner[1] = key.alphaCombiner[1] = kModulate;
    const struct
    {
        int version;
        const char* versionLine;
        std::vector<const char*> vertex;
        std::vector<const char*> fragment;
        // These pieces must be missing from both the vertex and the fragment text, so the syntax
        // of one version cannot slip into the other.
        std::vector<const char*> absent;
    } cases[] = {
        {100, nullptr,
         {"attribute highp vec4 _glesVertex;\n", "varying lowp vec4 v_color;\n", "varying highp vec3 v_texCoord1;\n"},
         {"varying lowp vec4 v_color;\n", "texture2D(u_sampler0, v_texCoord0);\n", "textureCube(u_sampler1, v_texCoord1);\n",
          "uniform samplerCube u_sampler1;\n", "    gl_FragColor = color;\n"},
         {"#version", "_glesFragColor", "in ", "out "}},
        {300, "#version 300 es\n",
         {"in highp vec4 _glesVertex;\n", "out lowp vec4 v_color;\n", "out highp vec3 v_texCoord1;\n"},
         {"in lowp vec4 v_color;\n", "= texture(u_sampler0, v_texCoord0);\n", "= texture(u_sampler1, v_texCoord1);\n",
          "out lowp vec4 _glesFragColor;\n", "    _glesFragColor = color;\n"},
         {"attribute ", "varying ", "texture2D", "textureCube", "gl_FragColor"}},
        {310, "#version 310 es\n", {"in highp vec4 _glesVertex;\n"}, {"out lowp vec4 _glesFragColor;\n"}, {"attribute ", "varying "}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        const std::string vertex = Vertex(key, c.version);
        const std::string fragment = Fragment(key, c.version);
        if (c.versionLine != nullptr)
        {
            // rfind with position 0 can match only at the very start, which makes this a
            // starts-with test. GLSL ES 3 accepts the #version line only as the first line of the
            // shader.
            EXPECT_EQ(vertex.rfind(c.versionLine, 0), 0u);
            EXPECT_EQ(fragment.rfind(c.versionLine, 0), 0u);
        }
        for (const char* piece : c.vertex)
            EXPECT_TRUE(Has(vertex, piece)) << piece;
        for (const char* piece : c.fragment)
            EXPECT_TRUE(Has(fragment, piece)) << piece;
        for (const char* piece : c.absent)
            EXPECT_FALSE(Has(vertex, piece) || Has(fragment, piece)) << piece;
    }
    // Stage 0 starts from the interpolated colour, later stages from the last result.
    const std::string fragment = Fragment(key, 300);
    // The marker of combiner 1 divides the text: the read of v_color has to come before it and the
    // read of the running result after it.
    EXPECT_LT(fragment.find("        lowp vec4 prev = v_color;\n"), fragment.find("/* Combiner 1 */"));
    EXPECT_GT(fragment.find("        lowp vec4 prev = color;\n"), fragment.find("/* Combiner 1 */"));
    // Two declarations in total leave one for each of the two stages.
    EXPECT_EQ(Count(fragment, "lowp vec4 prev = "), 2);
}

TEST_F(FixedFunctionGLESTextTest, Lighting)
{
    const struct
    {
        const char* what;
        FixedFunctionKey key;
        std::vector<const char*> present;
        std::vector<const char*> absent;
        // Number of lines in the vertex text that add a light's share. All three light functions
        // start with compute, so one search piece finds every kind, and the sum stops at eight
        // even for a key with nine lights.
        int contributions;
    } cases[] = {
        {"all lights directional: no model-view matrix, no eye position", LitKey({1, 1}),
         {"    color += computeDirLight(light1, eyeNormal, vertexColor);\n", "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n"},
         {"glstate_matrix_modelview0", "eyePosition  ="},
         2},
        {"spot and point lights need the eye position", LitKey({0, 2}),
         {"    uniform highp mat4 glstate_matrix_modelview0;\n", "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n",
          "    color += computeSpotLight(light0, eyePosition, eyeNormal, vertexColor);\n",
          "    color += computePointLight(light1, eyePosition, eyeNormal, vertexColor);\n",
          "    light1.spotDirection = quarn_SpotDirection1.xyz;\n"},
         {},
         2},
        {"no lights: material structs only", LitKey({}),
         {"struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n    vec4 specular;\n    float shininess;\n};\n",
          "uniform LightModelParameters _glesLightModel;\n", "uniform MaterialParameters _glesFrontMaterial;\n",
          "    vec3 color        = _glesFrontMaterial.emission.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;\n",
          "    float alpha = _glesFrontMaterial.diffuse.a;\n    v_color = vec4(color, alpha);\n"},
         {"LightSourceParameters", "_glesLightColor", "quarn_LightPosition", "_glesNormalMatrix", "computeLighting", "direction(",
          "eyeNormal", "glstate_lightmodel_ambient"},
         0},
        {"nine lights: uniforms and sums for eight", LitKey({1, 2, 0, 1, 2, 0, 1, 2, 2}),
         {"uniform vec4 _glesLightColor7;\n", "uniform vec4 quarn_LightAtten7;\n", "    light7.atten = quarn_LightAtten7;\n"},
         {"_glesLightColor8", "light8"},
         8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string vertex = Vertex(c.key, 300);
        for (const char* piece : c.present)
            EXPECT_TRUE(Has(vertex, piece)) << piece;
        for (const char* piece : c.absent)
            EXPECT_FALSE(Has(vertex, piece)) << piece;
        EXPECT_EQ(Count(vertex, "    color += compute"), c.contributions);
    }
    // One light declares uniforms for all eight.
    EXPECT_EQ(Count(Vertex(LitKey({2}), 100), "uniform vec4 quarn_SpotDirection"), 8);
}

TEST_F(FixedFunctionGLESTextTest, MaterialSourcesSpecularAndConstantColour)
{
    FixedFunctionKey key = LitKey({2});
    // With this flag the vertex colour takes the place of the material's ambient and diffuse
    // colours, and its alpha becomes the output alpha. Emission still comes from the material.
    key.flags |= kFFKeyColorMaterialAmbientDiffuse | kFFKeySpecular;
    std::string vertex = Vertex(key, 100);
    EXPECT_TRUE(Has(vertex, "    vec3 color        = _glesFrontMaterial.emission.rgb + vertexColor.rgb * _glesLightModel.ambient.rgb;\n"));
    EXPECT_TRUE(Has(vertex, "    vec3 color = NdotL * vertexColor.rgb * light.diffuse.rgb;\n"));
    EXPECT_TRUE(Has(vertex, "    float alpha = vertexColor.a;\n"));
    // The specular part runs only where NdotL is positive, so a surface turned away from the light
    // gets no highlight.
    EXPECT_TRUE(Has(vertex, "    if (NdotL > 0.0)\n    {\n        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                            "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"));
    EXPECT_TRUE(Has(vertex, "attribute lowp vec4 _glesColor;\n"));

    // The light and its flags stay, and only the sources change: emission now follows vertexColor,
    // while ambient and diffuse return to the material. Without a colour channel vertexColor
    // itself is loaded from the _glesFFColor uniform.
    key.flags = (key.flags & ~(kFFKeyColorMaterialAmbientDiffuse | kFFKeySpecular)) | kFFKeyColorMaterialEmission | kFFKeyNoVertexColor;
    vertex = Vertex(key, 100);
    EXPECT_TRUE(Has(vertex, "    vec3 color        = vertexColor.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;\n"));
    EXPECT_TRUE(Has(vertex, "    vec3 color = NdotL * _glesFrontMaterial.diffuse.rgb * light.diffuse.rgb;\n"));
    EXPECT_TRUE(Has(vertex, "uniform lowp vec4 _glesFFColor;\n"));
    EXPECT_TRUE(Has(vertex, "    vec4 vertexColor = _glesFFColor;\n"));
    // The semicolon ends the attribute's declaration and its use alike, so neither may be left.
    // _glesFFColor; does not contain this piece.
    EXPECT_FALSE(Has(vertex, "_glesColor;"));
    EXPECT_FALSE(Has(vertex, "NdotL > 0.0"));
}

TEST_F(FixedFunctionGLESTextTest, MatricesSitInTheUniformBlockWhenTheDeviceBindsOne)
{
    const FixedFunctionKey key = LitKey({2});
    // Taken while the fixture still holds the capability off, as the plain form to compare with.
    const std::string plain = Vertex(key, 300);
    EXPECT_TRUE(Has(plain, "    uniform highp mat4 glstate_matrix_mvp;\n    uniform highp mat4 glstate_matrix_modelview0;\n"));
    EXPECT_FALSE(Has(plain, "_ffTransform"));
    // Overrides the fixture's setting until the end of the test. As a local it is destroyed before
    // the fixture member, so the two restore in the right order.
    ScopedUniformBuffers buffers(true);
    // The block has to stand directly after the version line and before the inputs, because the
    // match is allowed at position 0 only.
    EXPECT_EQ(Vertex(key, 300).rfind("#version 300 es\n"
                                     "uniform _ffTransform {\n"
                                     "     highp mat4 glstate_matrix_mvp;\n"
                                     "     highp mat4 glstate_matrix_modelview0;\n"
                                     "};\n"
                                     "in highp vec4 _glesVertex;\n", 0),
              0u);
}

TEST_F(FixedFunctionGLESTextTest, AlphaTestAndFog)
{
    const struct
    {
        int function;
        // The shader throws away what fails, so each operator is the opposite of the passing
        // condition: function 2 passes below the reference and discards at >=. Function 1 passes
        // nothing and discards without a condition, while 0 and 8 pass everything.
        const char* test;   // null: no reference uniform and no discard
    } alphaCases[] = {
        {0, nullptr}, {8, nullptr},
        {1, "    gl_FragColor = color;\n        discard;\n}\n"},
        {2, "    if (color.a >=_glesAlphaTestReference)\n        discard;\n"},
        {3, "    if (color.a !=_glesAlphaTestReference)\n        discard;\n"},
        {4, "    if (color.a >_glesAlphaTestReference)\n        discard;\n"},
        {5, "    if (color.a <=_glesAlphaTestReference)\n        discard;\n"},
        {6, "    if (color.a ==_glesAlphaTestReference)\n        discard;\n"},
        {7, "    if (color.a <_glesAlphaTestReference)\n        discard;\n"},
    };
    for (const auto& c : alphaCases)
    {
        SCOPED_TRACE(c.function);
        FixedFunctionKey key = {};
        key.alphaTestFunc = static_cast<uint8_t>(c.function);
        const std::string fragment = Fragment(key, 100);
        // The reference uniform goes with the discard: both are present or both are missing.
        // Function 1 declares it as well, although its discard compares nothing.
        EXPECT_EQ(Has(fragment, "uniform lowp float _glesAlphaTestReference;\n"), c.test != nullptr);
        EXPECT_EQ(Count(fragment, "discard;"), c.test != nullptr ? 1 : 0);
        if (c.test != nullptr)
        {
            EXPECT_TRUE(Has(fragment, c.test));
        }
    }

    // Each mode reads its own part of _glesFogParams: z and w for the linear one, y for mode 2, x
    // for mode 3. A product of 2 gives 2^-2 = 0.25 in mode 2 and, squared first, 2^-4 = 0.0625 in
    // mode 3.
    const struct
    {
        int mode;
        const char* statements;
    } fogCases[] = {
        {1, "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); _glesFogVar.a = 1.0;\n"
            "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n"},
        {2, "    float _patchFog = _glesFogParams.y * gl_Position.z;\n"
            "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n"
            "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n"},
        {3, "    float _patchFog = _glesFogParams.x * gl_Position.z;\n"
            "    _patchFog = _patchFog * _patchFog;\n"
            "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n"
            "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n"},
    };
    for (const auto& c : fogCases)
    {
        SCOPED_TRACE(c.mode);
        FixedFunctionKey key = {};
        key.fogMode = static_cast<int8_t>(c.mode);
        EXPECT_TRUE(Has(Vertex(key, 300), c.statements));
        EXPECT_TRUE(Has(Fragment(key, 300), "    _glesFragColor = color * _glesFogVar + _glesFogColorPreMul;\n"));
    }
    const FixedFunctionKey noFog = {};
    // Every fog name contains this piece, so one search shows that mode 0 leaves no declaration
    // and no statement behind in either shader.
    EXPECT_FALSE(Has(Vertex(noFog, 300), "Fog"));
    EXPECT_FALSE(Has(Fragment(noFog, 300), "Fog"));
}

// ---------------------------------------------------------------------------
// Every generated pair compiles and links on the driver.

namespace
{
// Words covering every supported operation with each modifier, the
// unsupported codes and the three scales.
std::vector<uint32_t> MakeWordTable()
{
    std::vector<uint32_t> words;
    const int scales[] = {1, 2, 4};
    // Ten operation codes with four rounds each give 40 words.
    for (int operation : {0, 1, 2, 4, 5, 8, 3, 6, 7, 9})
        for (int m = 0; m < 4; ++m)
        {
            // The offsets make sources, modifiers and scale move at different paces. For operation
            // 1 and m = 2 the first source is 3 with modifier 2, the second is 3 with modifier 1,
            // and the scale is scales[0] = 1.
            const uint32_t first = Source((m + operation) % 4, m);
            const uint32_t second = Source((m + 1) % 4, 3 - m);
            const int scale = scales[(m + operation) % 3];
            // Operations 5 and 8 take a third source and so need their own helpers. For 5 the
            // third source is m itself, with its flag set on odd rounds; for 8 it is (m + 2) % 4.
            if (operation == 5)
                words.push_back(Lerp(first, second, m, (m & 1) != 0, scale));
            else if (operation == 8)
                words.push_back(MultiplyAdd(first, (m + 2) % 4, second, scale));
            else
                words.push_back(Word(operation, first, second, scale));
        }
    return words;
}

// Lighting set-ups: off, or on with lights of these types.
struct LightingCase
{
    // When this is false no lighting flag is set and the types are ignored. When it is true with
    // an empty list, lighting runs with material and ambient terms only.
    bool on;
    std::vector<int> types;
};

// Builds 73 keys: 72 by counting, whose fields change at different rates, and one added by hand.
// The result is the same on every run, so the key number in a failure message finds the same key
// again.
std::vector<FixedFunctionKey> MakeKeyTable()
{
    const std::vector<LightingCase> lighting = {
        {false, {}}, {true, {}}, {true, {1}}, {true, {2}}, {true, {0}},
        {true, {0, 1, 2, 1, 2, 0, 1, 1}}, {true, {1, 2, 0, 1, 2, 0, 1, 2, 0}}, {true, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    const std::vector<uint32_t> words = MakeWordTable();
    std::vector<FixedFunctionKey> keys;
    size_t nextWord = 0;
    // 72 is 8 x 9, and the two have no common factor, so each of the eight lighting set-ups meets
    // each of the nine alpha functions exactly once.
    for (int i = 0; i < 72; ++i)
    {
        const LightingCase& light = lighting[i % lighting.size()];
        FixedFunctionKey key = {};
        if (light.on)
        {
            // Starts from lighting with no lights and then fills in the types as LitKey does,
            // because a vector cannot be passed as an initializer list. The eight-light limit on
            // the shift applies here too.
            key = LitKey({});
            for (size_t l = 0; l < light.types.size(); ++l)
            {
                if (l < 8)
                    key.lightTypes |= static_cast<uint32_t>(light.types[l]) << (4 * l);
                if (light.types[l] != 1)
                    key.flags &= ~kFFKeyAllLightsDirectional;
            }
            key.lightCount = static_cast<uint8_t>(light.types.size());
            // Changes after each full round of the eight lighting set-ups, so every lit one meets
            // all three colour sources within 24 keys.
            const int colorMaterial = (i / 8) % 3;
            if (colorMaterial == 1)
                key.flags |= kFFKeyColorMaterialEmission;
            else if (colorMaterial == 2)
                key.flags |= kFFKeyColorMaterialAmbientDiffuse;
            if ((i / 3) % 2)
                key.flags |= kFFKeySpecular;
        }
        if ((i / 2) % 2)
            key.flags |= kFFKeyNoVertexColor;
        key.fogMode = static_cast<int8_t>(i % 4);
        key.alphaTestFunc = static_cast<uint8_t>(i % 9);
        key.textureCount = static_cast<uint8_t>(i % 5);
        // The second part drops bits of stages the key does not have. For i = 3 there are three
        // stages, and 21 % 16 = 5 masked with 7 stays 5: stages 0 and 2 read cube maps.
        key.cubeTexCoordMask = static_cast<uint8_t>((i * 7) % 16) & ((1 << key.textureCount) - 1);
        for (int s = 0; s < key.textureCount; ++s)
        {
            // The index runs on across keys and wraps round. The 72 keys have 141 stages together,
            // so each of the 40 words is used as a colour word at least three times.
            key.colorCombiner[s] = words[nextWord++ % words.size()];
            // Every third stage has one word for both parts; the rest differ.
            key.alphaCombiner[s] = (i + s) % 3 == 0 ? key.colorCombiner[s] : words[(nextWord + 17) % words.size()];
        }
        keys.push_back(key);
    }
    // The bare operand (modifier 5) is a whole colour: only in one-statement stages.
    FixedFunctionKey bare = {};
    bare.textureCount = 1;
    // Both parts get the same word, which keeps the stage to the one statement this operand needs.
    bare.colorCombiner[0] = bare.alphaCombiner[0] = Word(1, Source(kTexture, 5), Source(kPrevious));
    keys.push_back(bare);
    return keys;
}

// Runs on a real device, since only the driver can tell whether the generated text is valid.
class FixedFunctionGLESCompileTest : public GLESDeviceTest
{
protected:
    // Compiles and links the pair; failures leave the driver's log in the console capture.
    bool Link(GLESApi& api, const FixedFunctionSource& vertexSource, const FixedFunctionSource& fragmentSource)
    {
        uint32_t program = LinkTestProgram(api, vertexSource.c_str(), fragmentSource.c_str());
        api.DeleteProgram(program);
        return program != 0;
    }
};
}  // namespace

TEST_F(FixedFunctionGLESCompileTest, EveryKeyCompilesAndLinksAtEachLevel)
{
    const std::vector<FixedFunctionKey> keys = MakeKeyTable();
    const struct { int level; int glsl; } levels[] = {{1, 100}, {2, 300}, {3, 310}};
    for (const auto& level : levels)
    {
        GfxDeviceGLES& device = CreateDevice(level.level);
        // The level decides the GLSL version of the texts below, so a device that reports another
        // version ends the test here.
        ASSERT_EQ(GetGraphicsCaps().gles.glslVersion, level.glsl);
        const bool deviceUniformBuffers = GetGraphicsCaps().gles.hasUniformBuffers;
        EXPECT_EQ(deviceUniformBuffers, level.level != 1);
        // The check itself tells a broken text from a good one.
        FixedFunctionSource broken = GenerateFixedFunctionFragmentShaderGLES(keys[0], level.glsl);
        // One closing brace too many is a syntax error. If this pair linked, the successes below
        // would mean nothing.
        broken += "}\n";
        EXPECT_FALSE(Link(device.GetApi(), GenerateFixedFunctionVertexShaderGLES(keys[0], level.glsl), broken));
        for (size_t k = 0; k < keys.size(); ++k)
        {
            // From OpenGL ES 3 on, every other key takes its matrices from plain uniforms.
            ScopedUniformBuffers buffers(deviceUniformBuffers && k % 2 == 0);
            // Both texts are generated while the override is in force, because the generators read
            // the capability when they are called. At level 1 it is off for every key, as GLSL 100
            // has no uniform blocks.
            const FixedFunctionSource vertex = GenerateFixedFunctionVertexShaderGLES(keys[k], level.glsl);
            const FixedFunctionSource fragment = GenerateFixedFunctionFragmentShaderGLES(keys[k], level.glsl);
            // Emptied before each link, so the log in a failure message belongs to this key alone
            // and not to the broken text above.
            m_Log->console.clear();
            m_Log->reports.clear();
            const bool linked = Link(device.GetApi(), vertex, fragment);
            std::string log;
            for (const std::string& line : m_Log->console)
                log += line;
            for (const LogCapture::Report& report : m_Log->reports)
                log += report.message;
            EXPECT_TRUE(linked) << "GLSL " << level.glsl << ", key " << k << ":\n" << log;
            // Stops at the first bad key, since one fault in a generator would otherwise print a
            // long log for many keys and levels.
            if (!linked)
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// The key of the device state and the orderings of the three caches.

TEST(FixedFunctionKeyGLES, BuiltFromTheDeviceState)
{
    InitializeMemoryLabelIDs();
    LogCapture log;
    // No fixture restores this capability, so the test saves it here and writes it back after the
    // loop.
    const bool savedQcom = GetGraphicsCaps().gles.hasQcomAlphaTest;
    struct Case
    {
        const char* what;
        bool lighting;
        std::vector<int> lights;
        bool specular;
        int colorMaterial;
        bool vertexColor;
        int usedUnits;
        int alphaTest;
        bool qcom;
        int fogMode;
        // Expected:
        uint32_t lightTypes;
        int lightCount;
        // Read from the cases: 0x01 is lighting, 0x04 all lights directional, 0x08 no vertex
        // colour and 0x20 emission from the vertex colour. Specular and ambient-diffuse are 0x02
        // and 0x10 between them.
        int flags;
        int stages;
        int alphaFunc;
        int fog;
        bool reported;
    };
    // Settings that cannot affect the shaders must not reach the key, or equal shaders would be
    // built twice. Unlit, specular and colour material are dropped. Alpha function 8 becomes 0,
    // and so does any function when the driver does the alpha test itself. Six used units are cut
    // to four stages, and fog mode -1 becomes 0.
    const Case cases[] = {
        {"unlit stages", false, {2}, true, 2, false, 2, 5, false, -1, 0xFFFFFFFFu, 0, 0x08, 2, 5, 0, false},
        {"lighting without lights", true, {}, false, 0, true, 0, 0, false, 2, 0xFFFFFFFFu, 0, 0x05, 0, 0, 2, false},
        {"a point light, specular, ambient and diffuse from the vertex colour", true, {1, 2}, true, 2, true, 1, 8, false, 1,
         0xFFFFFF21u, 2, 0x13, 1, 0, 1, false},
        {"directional lights, emission from the vertex colour", true, {1, 1, 1}, false, 1, true, 6, 3, true, 3,
         0xFFFFF111u, 3, 0x25, 4, 0, 3, false},
        {"an unknown colour material mode", true, {0}, false, 7, true, 0, 7, false, 0, 0xFFFFFFF0u, 1, 0x01, 0, 7, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceStateGLES state;
        state.lighting = c.lighting;
        state.lightCount = int(c.lights.size());
        for (size_t i = 0; i < c.lights.size(); ++i)
            state.lightTypes[i] = c.lights[i];
        state.separateSpecular = c.specular;
        state.colorMaterial = uint8_t(c.colorMaterial);
        state.vertexColor = c.vertexColor;
        state.usedUnitCount = c.usedUnits;
        // All six units get words and a dimension, also those not in use, so that a word copied
        // from beyond the stage count would show up.
        for (int i = 0; i < 6; ++i)
        {
            state.textures[i].colorCombiner = 0x100u + uint32_t(i);
            state.textures[i].alphaCombiner = 0x200u + uint32_t(i);
            // Unit 1 alone has the cube dimension, so the expected mask is 2 when the key has at
            // least two stages and 0 otherwise.
            state.textures[i].dimension = i == 1 ? 4 : 2;
        }
        GfxBlendState blend;
        blend.alphaTest = uint8_t(c.alphaTest);
        state.blendState = state.InternBlendState(blend);
        GetGraphicsCaps().gles.hasQcomAlphaTest = c.qcom;
        log.reports.clear();

        FixedFunctionKey key;
        // Fills the key with a pattern first, so a field that BuildFixedFunctionStateGLES leaves
        // unwritten fails its check. This includes the words past the stage count and the reserved
        // bytes.
        memset(&key, 0xAB, sizeof(key));
        BuildFixedFunctionStateGLES(state, c.fogMode, key);
        EXPECT_EQ(key.lightTypes, c.lightTypes);
        EXPECT_EQ(key.lightCount, c.lightCount);
        EXPECT_EQ(key.flags, c.flags);
        EXPECT_EQ(key.textureCount, c.stages);
        EXPECT_EQ(key.alphaTestFunc, c.alphaFunc);
        EXPECT_EQ(key.fogMode, c.fog);
        EXPECT_EQ(key.cubeTexCoordMask, c.stages > 1 ? 2 : 0);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(key.colorCombiner[i], i < c.stages ? 0x100u + uint32_t(i) : 0xFFFFFFFFu) << i;
            EXPECT_EQ(key.alphaCombiner[i], i < c.stages ? 0x200u + uint32_t(i) : 0xFFFFFFFFu) << i;
        }
        // The OR is 0 only when both bytes are 0.
        EXPECT_EQ(key.reserved[0] | key.reserved[1], 0);
        EXPECT_EQ(!log.reports.empty(), c.reported);
        if (c.reported)
        {
            EXPECT_EQ(log.reports[0].message, "Unsupported color material mode");
        }
    }
    // The checks above are expectations and not assertions, so a failed one does not skip this
    // line.
    GetGraphicsCaps().gles.hasQcomAlphaTest = savedQcom;
}

TEST(FixedFunctionKeyGLES, CacheOrderings)
{
    // The base key uses one stage, linear fog and a point light. Each case below changes one
    // aspect and asks which of the three caches would treat the result as a different entry.
    FixedFunctionKey base = LitKey({2});
    base.textureCount = 1;
    base.colorCombiner[0] = base.alphaCombiner[0] = kModulate;
    base.colorCombiner[1] = base.alphaCombiner[1] = 0xFFFFFFFFu;
    base.fogMode = 1;
    base.alphaTestFunc = 3;

    const FixedFunctionProgramLessGLES programLess;
    const FixedFunctionVertexShaderLessGLES vertexLess;
    const FixedFunctionFragmentShaderLessGLES fragmentLess;
    // Two keys are the same entry when neither sorts before the other, which is how the ordered
    // containers of the standard library decide it.
    auto same = [](const auto& less, const FixedFunctionKey& a, const FixedFunctionKey& b) { return !less(a, b) && !less(b, a); };

    // The alpha test is written into the fragment shader only. If the vertex ordering looked at
    // it, the same vertex shader would be compiled once per function.
    FixedFunctionKey otherAlphaTest = base;
    otherAlphaTest.alphaTestFunc = 5;
    EXPECT_FALSE(same(programLess, base, otherAlphaTest));
    EXPECT_TRUE(same(vertexLess, base, otherAlphaTest));
    EXPECT_FALSE(same(fragmentLess, base, otherAlphaTest));

    // Lighting and the source of the vertex colour are settled in the vertex shader. The fragment
    // shader reads v_color either way, so its ordering must ignore them.
    FixedFunctionKey otherLighting = base;
    otherLighting.flags = kFFKeyNoVertexColor;
    otherLighting.lightCount = 0;
    otherLighting.lightTypes = 0xFFFFFFFFu;
    EXPECT_FALSE(same(programLess, base, otherLighting));
    EXPECT_FALSE(same(vertexLess, base, otherLighting));
    EXPECT_TRUE(same(fragmentLess, base, otherLighting));

    // Words beyond the stage count and the padding take no part.
    FixedFunctionKey unusedWords = base;
    unusedWords.colorCombiner[2] = 7;
    unusedWords.reserved[1] = 9;
    EXPECT_TRUE(same(programLess, base, unusedWords));
    EXPECT_TRUE(same(vertexLess, base, unusedWords));
    EXPECT_TRUE(same(fragmentLess, base, unusedWords));

    FixedFunctionKey otherStage = base;
    // Stage 0 is within the stage count, so its alpha word separates the keys in all three
    // orderings, the vertex one included.
    otherStage.alphaCombiner[0] = kDefaultColor;
    EXPECT_FALSE(same(programLess, base, otherStage));
    EXPECT_FALSE(same(vertexLess, base, otherStage));
    EXPECT_FALSE(same(fragmentLess, base, otherStage));
}

// ---------------------------------------------------------------------------
// The process-wide caches of generated shaders and programs.

TEST_F(GLESDeviceTest, FixedFunctionProgramsAreSharedByKey)
{
    GfxDeviceGLES& device = CreateDevice(1);
    GLESApi& api = device.GetApi();
    // The counts below hold only if neither shader is in the cache yet, so the key has to be one
    // not asked for before.
    FixedFunctionKey key = LitKey({1});
    key.textureCount = 1;
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulate;
    key.colorCombiner[1] = key.alphaCombiner[1] = 0xFFFFFFFFu;
    key.fogMode = 1;
    key.alphaTestFunc = 2;

    CountingEntryPoints counting(api);
    FixedFunctionProgramGLES* program = GetFixedFunctionProgramGLES(api, key, 100);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->GetProgram(), 0u);
    EXPECT_EQ(counting.Count("glCompileShader"), 2);
    // The same key returns the same object, and the counts after it show that nothing was compiled
    // or linked a second time.
    EXPECT_EQ(GetFixedFunctionProgramGLES(api, key, 100), program);
    EXPECT_EQ(counting.Count("glCompileShader"), 2);
    EXPECT_EQ(counting.Count("glLinkProgram"), 1);

    // What the program reads: the fog parameters as a value, the matrix in
    // the per-object table, the sampler on unit 0.
    const GpuProgramParameters& params = program->GetParameters();
    const GpuProgramParameters::ValueParameter* fog = params.FindValueParam(FastPropertyName::GetOrRegisterIndex("_glesFogParams"), nullptr);
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->columns, 4);
    // The location kept in the table must be the one the driver gives for this program, since the
    // matrix is uploaded through it.
    EXPECT_EQ(params.GetBuiltinMatrixSlot(kShaderInstanceMatMVP).location,
              api.gl.glGetUniformLocation(program->GetProgram(), "glstate_matrix_mvp"));
    // Starts at -1 so that a query that writes nothing cannot pass for unit 0.
    GLint unit = -1;
    api.gl.glGetUniformiv(program->GetProgram(), api.gl.glGetUniformLocation(program->GetProgram(), "u_sampler0"), &unit);
    EXPECT_EQ(unit, 0);

    // Another alpha test: the same vertex shader, a new fragment shader and program.
    FixedFunctionKey otherAlpha = key;
    // Only the fragment shader depends on this field, so the totals rise from 2 to 3 compiles and
    // from 1 to 2 links.
    otherAlpha.alphaTestFunc = 6;
    FixedFunctionProgramGLES* second = GetFixedFunctionProgramGLES(api, otherAlpha, 100);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, program);
    EXPECT_EQ(second->GetVertexShader(), program->GetVertexShader());
    EXPECT_NE(second->GetFragmentShader(), program->GetFragmentShader());
    EXPECT_EQ(counting.Count("glCompileShader"), 3);
    EXPECT_EQ(counting.Count("glLinkProgram"), 2);
}

TEST_F(GLESDeviceTest, AFailedFixedFunctionShaderIsNotCompiledAgain)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    {
        // Only fragment shaders are broken, so vertex shaders still compile and the two kinds of
        // result can be told apart in the counts.
        ScopedBrokenShaders broken(api, GL_FRAGMENT_SHADER);
        CountingEntryPoints counting(api);
        FixedFunctionKey key = {};
        key.textureCount = 1;
        key.colorCombiner[0] = key.alphaCombiner[0] = kDefaultColor;
        EXPECT_EQ(GetFixedFunctionProgramGLES(api, key, 300), nullptr);
        EXPECT_EQ(counting.Count("glCompileShader"), 2);
        EXPECT_TRUE(ConsoleContains("-------- GLSL error:"));
        // The failure is stored as well. Without that, a draw that asks for this key again would
        // compile both shaders and log the error each time.
        EXPECT_EQ(GetFixedFunctionProgramGLES(api, key, 300), nullptr);
        EXPECT_EQ(counting.Count("glCompileShader"), 2);

        // A key with its own vertex shader but the same fragment shader gets
        // its vertex shader compiled and still no program.
        FixedFunctionKey lit = key;
        // The changed flags matter to the vertex shader alone. The count goes from 2 to 3 for its
        // compile, the failed fragment shader is found in the cache, and without it nothing is
        // linked.
        lit.flags = kFFKeyLighting | kFFKeyAllLightsDirectional | kFFKeyNoVertexColor;
        EXPECT_EQ(GetFixedFunctionProgramGLES(api, lit, 300), nullptr);
        EXPECT_EQ(counting.Count("glCompileShader"), 3);
        EXPECT_EQ(counting.Count("glLinkProgram"), 0);
    }
}
