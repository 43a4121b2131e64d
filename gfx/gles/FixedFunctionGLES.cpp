/*
 * Turns the device's fixed-function state into GLSL ES source. BuildFixedFunctionStateGLES
 * condenses lights, fog, texture combiners and alpha test into a FixedFunctionKey, and the two
 * generators write a vertex and a fragment shader from that key, the GLSL version and, for the
 * matrices, the device caps. Both shaders of a program must come from the same key, because it
 * decides which values pass between them. The comparators at the end order keys by the fields that
 * matter to a program, a vertex shader or a fragment shader, so a field that a generator starts to
 * read has to join the matching comparator too.
 */
#include "gfx/gles/FixedFunctionGLES.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DeviceStateGLES.h"
#include <algorithm>
#include <tuple>

namespace
{
// Appends to whatever variable named out is in scope, so a function using it needs a
// FixedFunctionSource of that name.
#define LINE(...) AppendFixedFunctionLine(out, __VA_ARGS__)

// From 300 on, GLSL ES uses in/out and a declared fragment output; below that it uses
// attribute/varying and gl_FragColor.
bool IsModernGLSL(int glslVersion) { return glslVersion > 299; }

void WriteVersionLine(FixedFunctionSource& out, int glslVersion)
{
    // GLSL ES 3.00 requires the directive on the very first line, so both generators call this
    // before writing anything else. A shader without it is compiled as version 1.00.
    if (IsModernGLSL(glslVersion))
        LINE("#version ", glslVersion, " es");
}

// Capped at the length of the key's combiner arrays, so that loops over the stages stay within
// them.
int GetStageCount(const FixedFunctionKey& key) { return std::min<int>(key.textureCount, kFFKeyMaxTextureStages); }
bool IsCubeStage(const FixedFunctionKey& key, int stage) { return (key.cubeTexCoordMask >> stage) & 1; }

// Writes the GLSL lighting helpers. The diffuse argument is a GLSL expression pasted into the
// text; when it is "vertexColor" it resolves to the parameter of that name, which is why every
// light function passes vertexColor along. The LightSourceParameters struct and the
// _glesFrontMaterial uniform must already have been written.
void WriteLightingFunctions(FixedFunctionSource& out, const FixedFunctionKey& key, const char* diffuse)
{
    LINE("");
    LINE("vec3 direction(vec4 from, vec4 to)");
    LINE("{");
    // Works on homogeneous points without dividing: with both w at 1 it is the plain difference,
    // so an eye position of (0,0,-5) and a light at (0,3,-5) give (0,3,0). A light with w of 0
    // gives its xyz scaled by from.w, a pure direction.
    LINE("    return (to.xyz * from.w - from.xyz * to.w);");
    LINE("}");
    LINE("");
    LINE("vec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)");
    LINE("{");
    LINE("    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);");
    LINE("    vec3 color = NdotL * ", diffuse, ".rgb * light.diffuse.rgb;");
    if (key.flags & kFFKeySpecular)
    {
        // Surfaces turned away from the light get no highlight. The half vector uses a fixed view
        // direction of +z in eye space, so no eye position is needed and directional lights can
        // have specular too.
        LINE("    if (NdotL > 0.0)");
        LINE("    {");
        LINE("        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));");
        LINE("\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);");
        LINE("        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;");
        LINE("    }");
    }
    LINE("    return color;");
    LINE("}");
    LINE("");
    LINE("vec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)");
    LINE("{");
    // The position is used as it stands, without normalising, so for a directional light the
    // uniform has to hold a unit vector towards the light; another length would scale the diffuse
    // term.
    LINE("    vec3 dirToLight = light.position.xyz;");
    LINE("    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);");
    LINE("}");
    LINE("");
    LINE("vec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)");
    LINE("{");
    LINE("    vec3 dirToLight = direction(eyePosition, light.position);");
    LINE("    float distSqr = dot(dirToLight, dirToLight);");
    // Attenuation needs the squared distance, so it is taken from the vector before the next line
    // normalises it. With atten.z at 0.25 and a distance of 2 the factor is 1 / (1 + 0.25 * 4) =
    // 0.5.
    LINE("    float att = 1.0 / (1.0 + light.atten.z * distSqr);");
    LINE("    dirToLight *= inversesqrt(distSqr);");
    LINE("    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);");
    LINE("}");
    LINE("");
    LINE("vec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)");
    LINE("{");
    LINE("    vec3 dirToLight = direction(eyePosition, light.position);");
    LINE("    float distSqr = dot(dirToLight, dirToLight);");
    LINE("    float att = 1.0 / (1.0 + light.atten.z * distSqr);");
    LINE("    dirToLight *= inversesqrt(distSqr);");
    LINE("    float rho = max(dot(dirToLight, light.spotDirection), 0.0);");
    // atten.x is the cosine where the cone fades to nothing and atten.y the slope from there. With
    // 0.8 and 10, a rho of 0.85 gives 0.5, and 0.9 or more gives full light after the clamp.
    LINE("    float spotAtt = (rho - light.atten.x) * light.atten.y;");
    LINE("    spotAtt = clamp(spotAtt, 0.0, 1.0);");
    LINE("    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);");
    LINE("}");
}
}  // namespace

// Writes declarations first, then main. The parts of the key that are off leave no trace in the
// text, so each declaration below is guarded by the same condition as the code in main that uses
// it.
FixedFunctionSource GenerateFixedFunctionVertexShaderGLES(const FixedFunctionKey& key, int glslVersion)
{
    FixedFunctionSource out = MakeFixedFunctionSource();
    const bool modern = IsModernGLSL(glslVersion);
    const char* input = modern ? "in " : "attribute ";
    const char* output = modern ? "out " : "varying ";
    const bool lighting = (key.flags & kFFKeyLighting) != 0;
    const bool lights = lighting && key.lightCount > 0;
    // Only point and spot lights need the eye-space position. Their calls in main name
    // eyePosition, so the all-directional flag must never be set on a key that holds such a light,
    // or the shader would not compile.
    const bool eyePosition = lights && (key.flags & kFFKeyAllLightsDirectional) == 0;
    const bool noVertexColor = (key.flags & kFFKeyNoVertexColor) != 0;
    // These are GLSL expressions, not values: color material swaps the material uniform for the
    // vertex color, for ambient and diffuse together or for emission alone.
    const char* ambient = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.ambient";
    const char* diffuse = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const char* emission = (key.flags & kFFKeyColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission";
    const int stageCount = GetStageCount(key);

    WriteVersionLine(out, glslVersion);

    // Transform matrices, in a uniform block where the device binds one.
    const bool uniformBlock = GetGraphicsCaps().gles.hasUniformBuffers;
    // Block members go without the uniform keyword here, while loose matrices need it. The choice
    // follows the device caps and not glslVersion; since uniform blocks exist only from GLSL ES
    // 3.00, the two have to agree.
    const char* matrixPrefix = uniformBlock ? "    " " " "highp mat4 " : "    " "uniform " "highp mat4 ";
    if (uniformBlock)
        LINE("uniform ", "_ffTransform", " {");
    LINE(matrixPrefix, "glstate_matrix_mvp", ";");
    if (eyePosition)
        LINE(matrixPrefix, "glstate_matrix_modelview0", ";");
    if (uniformBlock)
        LINE("};");

    LINE(input, "highp vec4 _glesVertex;");
    LINE(input, "mediump vec3 _glesNormal;");
    // Without a color stream one constant uniform stands in for the attribute; main copies either
    // into vertexColor, so the code after that need not tell them apart.
    if (noVertexColor)
        LINE("uniform lowp vec4 _glesFFColor;");
    else
        LINE(input, "lowp vec4 _glesColor;");
    // The outputs from here on must agree in name and type with the inputs that the fragment
    // generator writes, or the program fails to link.
    LINE(output, "lowp vec4 v_color;");
    if (key.fogMode > 0)
    {
        LINE("uniform highp vec4 _glesFogParams;");
        LINE("uniform lowp vec4 _glesFogColor;");
        LINE(output, "lowp vec4 _glesFogColorPreMul;");
        LINE(output, "lowp vec4 _glesFogVar;");
    }
    for (int i = 0; i < stageCount; ++i)
    {
        LINE(input, "mediump vec4 _glesMultiTexCoord", i, ";");
        LINE("uniform highp vec4 _glesTextureST", i, ";");
        if (IsCubeStage(key, i))
            LINE(output, "highp vec3 v_texCoord", i, ";");
        else
            LINE(output, "mediump vec2 v_texCoord", i, ";");
    }

    if (lighting)
    {
        LINE("struct LightModelParameters {");
        LINE("    vec4 ambient;");
        LINE("};");
        LINE("struct MaterialParameters {");
        LINE("    vec4 emission;");
        LINE("    vec4 ambient;");
        LINE("    vec4 diffuse;");
        LINE("    vec4 specular;");
        LINE("    float shininess;");
        LINE("};");
        LINE("uniform LightModelParameters _glesLightModel;");
        LINE("uniform MaterialParameters _glesFrontMaterial;");
        if (lights)
        {
            LINE("struct LightSourceParameters {");
            LINE("    vec4 diffuse;");
            LINE("    vec4 position;");
            LINE("    vec3 spotDirection;");
            LINE("    vec4 atten;");
            LINE("};");
            LINE("uniform vec4 ", "glstate_lightmodel_ambient", ";");
            // Every light slot is declared whatever the light count is; main reads only the first
            // lightCount of them.
            for (int i = 0; i < kFFKeyMaxLights; ++i)
            {
                LINE("uniform vec4 ", "_glesLightColor", i, ";");
                LINE("uniform vec4 ", "quarn_LightPosition", i, ";");
                LINE("uniform vec4 ", "quarn_SpotDirection", i, ";");
                LINE("uniform vec4 ", "quarn_LightAtten", i, ";");
            }
            LINE("uniform mat3 _glesNormalMatrix;");
            WriteLightingFunctions(out, key, diffuse);
        }
    }

    LINE("\nvoid main()");
    LINE("{");
    LINE("    gl_Position = ", "glstate_matrix_mvp", " * _glesVertex;");
    LINE("    gl_PointSize = 1.0;");
    LINE(noVertexColor ? "    vec4 vertexColor = _glesFFColor;" : "    vec4 vertexColor = _glesColor;");
    if (eyePosition)
        LINE("    highp vec4 eyePosition  = ", "glstate_matrix_modelview0", " * _glesVertex;");
    for (int i = 0; i < stageCount; ++i)
    {
        // Cube coordinates pass through as a direction, without scale and offset. For other stages
        // xy scales and zw offsets: an ST of (2, 2, 0.5, 0) takes (0.25, 0.5) to (1, 1).
        if (IsCubeStage(key, i))
            LINE("    v_texCoord", i, " = _glesMultiTexCoord", i, ".xyz;");
        else
            LINE("    v_texCoord", i, " = _glesMultiTexCoord", i, ".xy * _glesTextureST", i, ".xy + _glesTextureST", i, ".zw;");
    }
    // _glesFogVar is the share of the surface color that remains, 1 meaning no fog. Mode 3 squares
    // the scaled depth before the exponential, mode 2 does not, and mode 1 is linear: with z at
    // -0.1 and w at 2, a depth of 15 leaves 0.5. Its alpha is forced to 1, which makes the
    // premultiplied fog alpha 0, so fog never changes the fragment's alpha.
    switch (key.fogMode)
    {
    case 3:
        LINE("    float _patchFog = _glesFogParams.x * gl_Position.z;");
        LINE("    _patchFog = _patchFog * _patchFog;");
        LINE("    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;");
        LINE("    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);");
        break;
    case 2:
        LINE("    float _patchFog = _glesFogParams.y * gl_Position.z;");
        LINE("    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;");
        LINE("    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);");
        break;
    case 1:
        LINE("    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); _glesFogVar.a = 1.0;");
        LINE("    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);");
        break;
    default:
        break;
    }
    if (lighting)
    {
        LINE("    vec3 color        = ", emission, ".rgb + ", ambient, ".rgb * _glesLightModel.ambient.rgb;");
        if (lights)
        {
            LINE("    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);");
            // Capped to the number of light uniforms declared above.
            const int lightCount = std::min<int>(key.lightCount, kFFKeyMaxLights);
            for (int i = 0; i < lightCount; ++i)
            {
                // The loose uniforms are gathered into one struct per light because the helper
                // functions take a LightSourceParameters.
                LINE("    LightSourceParameters light", i, ";");
                LINE("    light", i, ".diffuse = ", "_glesLightColor", i, ";");
                LINE("    light", i, ".position = ", "quarn_LightPosition", i, ";");
                LINE("    light", i, ".spotDirection = ", "quarn_SpotDirection", i, ".xyz;");
                LINE("    light", i, ".atten = ", "quarn_LightAtten", i, ";");
                // Type 0 is a spot light and 1 a directional one; any other value is treated as a
                // point light.
                switch (GetFixedFunctionLightType(key, i))
                {
                case 0: LINE("    color += computeSpotLight(light", i, ", eyePosition, eyeNormal, vertexColor);"); break;
                case 1: LINE("    color += computeDirLight(light", i, ", eyeNormal, vertexColor);"); break;
                default: LINE("    color += computePointLight(light", i, ", eyePosition, eyeNormal, vertexColor);"); break;
                }
            }
        }
        // Alpha comes from the diffuse source alone; lights, ambient and emission add only to rgb.
        LINE("    float alpha = ", diffuse, ".a;");
        LINE("    v_color = vec4(color, alpha);");
    }
    else
        LINE("    v_color = vertexColor;");
    LINE("}");
    return out;
}

// Runs the texture stages in order on the interpolated vertex color, then applies fog and the
// alpha test. The stage count and cube mask pick the same coordinate inputs as in the vertex
// generator.
FixedFunctionSource GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionKey& key, int glslVersion)
{
    FixedFunctionSource out = MakeFixedFunctionSource();
    const bool modern = IsModernGLSL(glslVersion);
    const char* input = modern ? "in " : "varying ";
    const char* fragmentOutput = modern ? "_glesFragColor" : "gl_FragColor";
    const int stageCount = GetStageCount(key);

    WriteVersionLine(out, glslVersion);
    LINE(input, "lowp vec4 v_color;");
    // Functions 0 and 8 compare nothing, so they get no reference uniform.
    if (key.alphaTestFunc != 0 && key.alphaTestFunc != 8)
        LINE("uniform lowp float _glesAlphaTestReference;");
    if (key.fogMode > 0)
    {
        LINE(input, "lowp vec4 _glesFogColorPreMul;");
        LINE(input, "lowp vec4 _glesFogVar;");
    }
    for (int i = 0; i < stageCount; ++i)
    {
        if (IsCubeStage(key, i))
        {
            LINE(input, "highp vec3 v_texCoord", i, ";");
            LINE("uniform samplerCube u_sampler", i, ";");
        }
        else
        {
            LINE(input, "mediump vec2 v_texCoord", i, ";");
            LINE("uniform sampler2D u_sampler", i, ";");
        }
        LINE("uniform lowp vec4 _glesTextureEnvColor", i, ";");
    }
    if (modern)
        LINE("out lowp vec4 _glesFragColor;");

    LINE("\nvoid main()");
    LINE("{");
    LINE("    lowp vec4 color = v_color;");
    for (int i = 0; i < stageCount; ++i)
    {
        // Each stage has its own braces because it declares texture and prev anew. In modern GLSL
        // the local also hides the built-in texture function, and closing the block makes that
        // function callable again for the next stage.
        LINE("    {\n        /* Combiner ", i, " */");
        const char* sample = modern ? "texture" : IsCubeStage(key, i) ? "textureCube" : "texture2D";
        // The local can be initialised by a function of its own name, since in GLSL a variable's
        // scope starts only after its initialiser.
        LINE("        lowp vec4 texture = ", sample, "(u_sampler", i, ", v_texCoord", i, ");");
        // Stage 0 starts from the vertex color; later stages continue from color as the stage
        // before left it.
        LINE("        lowp vec4 prev = ", i > 0 ? "color" : "v_color", ";");
        WriteStageCombiners(kFixedFunctionGLSL, out, key, i);
        LINE("    }");
    }
    if (key.fogMode > 0)
        LINE("    ", fragmentOutput, " = color * _glesFogVar + _glesFogColorPreMul;");
    else
        LINE("    ", fragmentOutput, " = color;");
    // Function 1 never passes, so the discard has no condition. The others discard on the operator
    // returned for them, and a null operator leaves the test out. Comparing color.a after the
    // output is written is fine: discard drops the fragment anyway, and fog leaves alpha alone.
    if (key.alphaTestFunc == 1)
        LINE("        discard;");
    else if (const char* discardOperator = GetAlphaTestDiscardOperator(kFixedFunctionGLSL, key.alphaTestFunc))
    {
        LINE("    if (color.a ", discardOperator, "_glesAlphaTestReference)");
        LINE("        discard;");
    }
    LINE("}");
    return out;
}

// Overwrites the whole key. State that cannot affect the shaders is left at a fixed value, so that
// device states needing the same program produce equal keys.
void BuildFixedFunctionStateGLES(const DeviceStateGLES& state, int fogMode, FixedFunctionKey& key)
{
    key = FixedFunctionKey();
    const int stageCount = std::clamp(state.usedUnitCount, 0, int(kFFKeyMaxTextureStages));
    for (int i = 0; i < kFFKeyMaxTextureStages; ++i)
    {
        // Stages past the count get a constant instead of whatever an unused unit still holds.
        key.colorCombiner[i] = i < stageCount ? state.textures[i].colorCombiner : 0xFFFFFFFFu;
        key.alphaCombiner[i] = i < stageCount ? state.textures[i].alphaCombiner : 0xFFFFFFFFu;
        // One bit per stage, as IsCubeStage reads it: cube textures in units 0 and 2 give a mask
        // of 5.
        if (i < stageCount && state.textures[i].dimension == 4)
            key.cubeTexCoordMask |= uint8_t(1u << i);
    }
    key.textureCount = uint8_t(stageCount);
    key.lightTypes = 0xFFFFFFFFu;
    key.fogMode = int8_t(fogMode == -1 ? 0 : fogMode);
    const int alphaTest = state.blendState != nullptr ? state.blendState->sourceState.alphaTest : 0;
    // Devices with the QCOM alpha test extension keep function 0 here, so their shaders contain no
    // discard and do not multiply with the alpha function. Values outside 1 to 7 also count as no
    // test.
    if (alphaTest >= 1 && alphaTest <= 7 && !GetGraphicsCaps().gles.hasQcomAlphaTest)
        key.alphaTestFunc = uint8_t(alphaTest);
    if (!state.vertexColor)
        key.flags |= kFFKeyNoVertexColor;
    // With lighting off, the light fields stay at their reset values, so changes to lights or
    // color material do not lead to new keys.
    if (!state.lighting)
        return;

    const int lightCount = std::clamp(state.lightCount, 0, int(DeviceStateGLES::kMaxLights));
    key.lightCount = uint8_t(lightCount);
    key.flags |= kFFKeyLighting;
    if (state.separateSpecular)
        key.flags |= kFFKeySpecular;
    bool allDirectional = true;
    for (int i = 0; i < lightCount; ++i)
    {
        const uint32_t shift = 4u * uint32_t(i);
        // Each light owns four bits, the first light the lowest, and unused lights keep 0xF. Types
        // 1 and 2 in that order give 0xFFFFFF21; eight lights fill the 32 bits exactly.
        key.lightTypes = (key.lightTypes & ~(0xFu << shift)) | ((uint32_t(state.lightTypes[i]) & 0xFu) << shift);
        allDirectional = allDirectional && state.lightTypes[i] == kGfxLightDirectional;
    }
    // Also set when there are no lights, which changes nothing in the shader because eyePosition
    // requires a light as well.
    if (allDirectional)
        key.flags |= kFFKeyAllLightsDirectional;
    switch (state.colorMaterial)
    {
    case 0: break;
    case 1: key.flags |= kFFKeyColorMaterialEmission; break;
    case 2: key.flags |= kFFKeyColorMaterialAmbientDiffuse; break;
    // Lighting with a color material never set lands here, as the device state starts at 255; the
    // key then uses the plain material uniforms.
    default: ReportError(LogModeError, __LINE__, "Unsupported color material mode"); break;
    }
}

namespace
{
// -1, 0 or 1 as a is below, equal to or above b in the stage words of the
// stages below the stage count (the counts are compared before).
int CompareStageWords(const FixedFunctionKey& a, const FixedFunctionKey& b)
{
    // Reading the count from a alone is enough, because callers get here only when both counts are
    // equal.
    const int stages = std::min<int>(a.textureCount, kFFKeyMaxTextureStages);
    for (int i = 0; i < stages; ++i)
    {
        if (a.colorCombiner[i] != b.colorCombiner[i])
            return a.colorCombiner[i] < b.colorCombiner[i] ? -1 : 1;
        if (a.alphaCombiner[i] != b.alphaCombiner[i])
            return a.alphaCombiner[i] < b.alphaCombiner[i] ? -1 : 1;
    }
    return 0;
}

// Lexicographic order over the scalar fields, then the stage words. With alphaTest false the
// function is replaced by a constant on both sides, so it cannot separate two keys.
bool Less(const FixedFunctionKey& a, const FixedFunctionKey& b, bool alphaTest)
{
    const auto fields = [alphaTest](const FixedFunctionKey& k) {
        return std::make_tuple(k.lightTypes, k.cubeTexCoordMask, k.textureCount, k.lightCount, k.fogMode,
                               alphaTest ? int8_t(k.alphaTestFunc) : int8_t(0), k.flags);
    };
    const auto fa = fields(a);
    const auto fb = fields(b);
    if (fa != fb)
        return fa < fb;
    return CompareStageWords(a, b) < 0;
}
}  // namespace

bool FixedFunctionProgramLessGLES::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    return Less(a, b, true);
}

// The vertex generator does not read the alpha test function, so keys that differ only there are
// equivalent and can share a vertex shader.
bool FixedFunctionVertexShaderLessGLES::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    return Less(a, b, false);
}

// Lights and flags are left out because the fragment generator only receives their result through
// v_color; keys that differ in lighting alone can share a fragment shader.
bool FixedFunctionFragmentShaderLessGLES::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    const auto fields = [](const FixedFunctionKey& k) {
        return std::make_tuple(k.cubeTexCoordMask, k.textureCount, k.fogMode, int8_t(k.alphaTestFunc));
    };
    const auto fa = fields(a);
    const auto fb = fields(b);
    if (fa != fb)
        return fa < fb;
    return CompareStageWords(a, b) < 0;
}
