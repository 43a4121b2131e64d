/*
 * Writes Metal shader source that reproduces fixed-function rendering for a given key: transform,
 * vertex lighting, texture combiners, fog and alpha test. The vertex and fragment writers append
 * text line by line and leave out what the key does not use, and a caller can ask for both stages
 * in one source or for one alone. Two constant tables drive both the uniform structs in the text
 * and the parameter layouts registered with the engine, so the offsets agree on both sides. The
 * uniform structs are the same for every key, while the stage inputs and outputs vary with it.
 * Because the two stages can be compiled separately, their writers must make the same choices from
 * the same key.
 */
#include "gfx/metal/FixedFunctionMetal.h"
#include "gfx/device/GpuProgramParameters.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/CombinerWord.h"
#include <algorithm>

namespace
{
// Expects a variable named out in scope; the arguments are the pieces of the line, in order.
#define LINE(...) AppendFixedFunctionLine(out, __VA_ARGS__)

// One member of a generated constant buffer and the built-in value it reads.
struct UniformMember
{
    const char* type;
    const char* name;
    const char* builtin;
    // Size in bytes, which also decides the kind: RegisterUniformBuffer treats 64 as a 4x4 matrix
    // and anything else as a four-component vector.
    int size;
};

// Expands to eight entries, one for each light. Adjacent string literals join, so "light0" and
// "Diffuse" become light0Diffuse, read from _glesLightColor0.
#define FF_MTL_LIGHTS(member, builtin)                                                                     \
    {"float4", "light0" member, builtin "0", 16}, {"float4", "light1" member, builtin "1", 16},            \
    {"float4", "light2" member, builtin "2", 16}, {"float4", "light3" member, builtin "3", 16},            \
    {"float4", "light4" member, builtin "4", 16}, {"float4", "light5" member, builtin "5", 16},            \
    {"float4", "light6" member, builtin "6", 16}, {"float4", "light7" member, builtin "7", 16}

// The order here is the memory order of the constant buffer. Matrices and float4 members are
// multiples of 16 bytes, so Metal adds no padding and the running sum of sizes gives the true
// offsets: textureST0 lies at 3 * 64 = 192 and fogColor at 256. A float3 or a single float would
// break this.
constexpr UniformMember kVertexUniforms[] = {
    {"float4x4", "mvp", "glstate_matrix_mvp", 64},
    {"float4x4", "mv", "glstate_matrix_modelview0", 64},
    {"float4x4", "normalMatrix", "_glesNormalMatrix", 64},
    {"float4", "textureST0", "_glesTextureST0", 16},
    {"float4", "textureST1", "_glesTextureST1", 16},
    {"float4", "textureST2", "_glesTextureST2", 16},
    {"float4", "textureST3", "_glesTextureST3", 16},
    {"float4", "fogColor", "_glesFogColor", 16},
    {"float4", "fogParams", "_glesFogParams", 16},
    {"float4", "lightmodel_ambient", "glstate_lightmodel_ambient", 16},
    {"float4", "ff_color", "_glesFFColor", 16},
    {"float4", "mat_ambient", "_glesFrontMaterial.ambient", 16},
    {"float4", "mat_diffuse", "_glesFrontMaterial.diffuse", 16},
    {"float4", "mat_specular", "_glesFrontMaterial.specular", 16},
    {"float4", "mat_shininess", "_glesFrontMaterial.shininess", 16},
    {"float4", "mat_emission", "_glesFrontMaterial.emission", 16},
    FF_MTL_LIGHTS("Diffuse", "_glesLightColor"),
    FF_MTL_LIGHTS("Position", "quarn_LightPosition"),
    FF_MTL_LIGHTS("SpotDirection", "quarn_SpotDirection"),
    FF_MTL_LIGHTS("Atten", "quarn_LightAtten"),
};
#undef FF_MTL_LIGHTS

// Same rules as the vertex table. Just the alpha of alphaTestReference is read by the generated
// code.
constexpr UniformMember kFragmentUniforms[] = {
    {"float4", "textureEnvColor0", "_glesTextureEnvColor0", 16},
    {"float4", "textureEnvColor1", "_glesTextureEnvColor1", 16},
    {"float4", "textureEnvColor2", "_glesTextureEnvColor2", 16},
    {"float4", "textureEnvColor3", "_glesTextureEnvColor3", 16},
    {"float4", "alphaTestReference", "_glesAlphaTestReference", 16},
};

// The counts and the byte sizes checked below catch an entry that was added or dropped by
// accident; a deliberate change must update them.
static_assert(sizeof(kVertexUniforms) / sizeof(kVertexUniforms[0]) == 48);
static_assert(sizeof(kFragmentUniforms) / sizeof(kFragmentUniforms[0]) == 5);

template<size_t N>
constexpr int GetUniformBufferSize(const UniformMember (&members)[N])
{
    int size = 0;
    for (const UniformMember& member : members)
        size += member.size;
    return size;
}
// 3 matrices of 64 bytes and 45 vectors of 16 make 192 + 720 = 912.
static_assert(GetUniformBufferSize(kVertexUniforms) == 912);
static_assert(GetUniformBufferSize(kFragmentUniforms) == 80);

// Prints the table as a struct in table order, which is what makes the offsets of
// RegisterUniformBuffer hold.
template<size_t N>
void WriteUniformStruct(FixedFunctionSource& out, const char* name, const UniformMember (&members)[N])
{
    LINE("struct ", name);
    LINE("{");
    for (const UniformMember& member : members)
        LINE("\t", member.type, "\t", member.name, ";");
    LINE("};");
}

// Describes the same table to the engine: each member gets the offset where the struct printed by
// WriteUniformStruct places it, together with the built-in value that fills it.
template<size_t N>
void RegisterUniformBuffer(GpuProgramParameters& params, const char* name, const UniformMember (&members)[N])
{
    // Removes earlier buffers so that this one is the first; PrepareFixedFunction reads the size
    // from entry 0.
    params.GetConstantBuffers().clear();
    const int buffer = params.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex(name), GetUniformBufferSize(members), 0);
    int offset = 0;
    for (const UniformMember& member : members)
    {
        if (member.size == 64)
            params.AddMatrixParam(offset, 0, member.builtin, 4, 4, buffer, nullptr);
        else
            params.AddVectorParam(offset, 0, 4, member.builtin, buffer, nullptr);
        // Advances for both kinds, so after the three matrices the next vector starts at 192.
        offset += member.size;
    }
    // Comes last, once all the parameters are in.
    params.MakeReady();
}

// Capped so that a larger count cannot index past the key's combiner arrays.
int GetStageCount(const FixedFunctionKey& key) { return std::min<int>(key.textureCount, kFFKeyMaxTextureStages); }
// One bit for each stage: a mask of 5 makes stages 0 and 2 cube stages.
bool IsCubeStage(const FixedFunctionKey& key, int stage) { return (key.cubeTexCoordMask >> stage) & 1; }
const char* GetTexCoordType(const FixedFunctionKey& key, int stage) { return IsCubeStage(key, stage) ? "float3" : "float2"; }

bool IsSupportedOperation(int operation)
{
    return operation == 0 || operation == 1 || operation == 2 || operation == 4 || operation == 5 || operation == 8;
}

bool ReadsTexture(uint32_t word)
{
    // An unsupported operation counts as reading no texture, whatever its sources say. For the
    // others, source number 1 is the texture, and one such source among the three is enough.
    const CombinerWordParts parts = UnpackCombinerWord(word);
    if (!IsSupportedOperation(parts.operation))
        return false;
    return parts.sources[0] == 1 || parts.sources[1] == 1 || parts.sources[2] == 1;
}

// The vertex colour is an input of the vertex function unless lighting is on
// without colour material.
bool IsVertexColorNeeded(const FixedFunctionKey& key)
{
    // Masks the three flags and compares with lighting alone. Lighting without colour material
    // gives false; lighting with either colour material flag, or no lighting, gives true.
    return (key.flags & (kFFKeyLighting | kFFKeyColorMaterialAmbientDiffuse | kFFKeyColorMaterialEmission)) != kFFKeyLighting;
}

void WriteIncludes(FixedFunctionSource& out)
{
    out += "#include <metal_stdlib>\n";
    out += "using namespace metal;\n";
}

// Writes the light functions the vertex function calls. They use the two parameter structs, so
// those must already have been written.
void WriteLightingFunctions(FixedFunctionSource& out, const FixedFunctionKey& key)
{
    static const char* const kSignatures[] = {
        "float3 direction(float4 from, float4 to)",
        "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat)",
        "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)",
        "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)",
        "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)",
    };
    // Declares all functions first, from the strings that head the definitions below, so the two
    // cannot differ and the order of definitions does not matter.
    for (const char* signature : kSignatures)
        LINE(signature, ";");

    LINE(kSignatures[0]);
    LINE("{");
    // Subtracts homogeneous points without dividing. With both w at 1 this is to - from; a light
    // with w = 0 and an eye position with w = 1 give the light's own direction.
    LINE("\treturn (to.xyz * from.w - from.xyz * to.w);");
    LINE("}");

    LINE(kSignatures[1]);
    LINE("{");
    LINE("\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0f);");
    LINE("\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;");
    // The specular code is left out entirely without the flag, so the setting is part of the key
    // and not a constant.
    if (key.flags & kFFKeySpecular)
    {
        LINE("\tif (NdotL > 0.0f)");
        LINE("\t{");
        // The half vector takes (0, 0, 1) as the direction to the viewer for every vertex, so no
        // eye position is needed for it.
        LINE("\t\tfloat3 h = normalize(dirToLight + float3(0.0f, 0.0f, 1.0f));");
        LINE("\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0f);");
        LINE("\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;");
        LINE("\t}");
    }
    LINE("\treturn color;");
    LINE("}");

    LINE(kSignatures[2]);
    LINE("{");
    LINE("\tfloat3 dirToLight = light.position.xyz;");
    LINE("\treturn saturate(computeLighting(light, dirToLight, eyeNormal, mat));");
    LINE("}");

    // Point and spot lights share all but the cone term: pass 0 writes signature 3 for point
    // lights, pass 1 writes signature 4 for spot lights.
    for (int spot = 0; spot < 2; ++spot)
    {
        LINE(kSignatures[3 + spot]);
        LINE("{");
        LINE("\tfloat3 dirToLight = direction(eyePosition, light.position);");
        // Taken before dirToLight is normalised, because the attenuation needs the real distance.
        // With atten.z = 0.25 and a distance of 2 the factor is 1 / (1 + 0.25 * 4) = 0.5.
        LINE("\tfloat distSqr = dot(dirToLight, dirToLight);");
        LINE("\tfloat att = 1.0f / (1.0f + light.atten.z * distSqr);");
        LINE("    dirToLight *= rsqrt(distSqr);");
        if (spot)
        {
            LINE("\tfloat rho = max(dot(dirToLight, light.spotDirection), 0.0f);");
            // Ramps from 0 at the cone's outer cosine atten.x to 1 at a distance of 1 / atten.y
            // above it. With x = 0.5 and y = 4, a cosine of 0.625 gives 0.5, and 0.75 or more
            // gives 1.
            LINE("\tfloat spotAtt = saturate((rho - light.atten.x) * light.atten.y);");
            LINE("\treturn saturate(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat));");
        }
        else
            LINE("\treturn saturate(att * computeLighting(light, dirToLight, eyeNormal, mat));");
        LINE("}");
    }
}

// Writes the input and output structs, the light helpers when needed, the uniform struct and the
// vertex function. Metal needs types declared before use, which fixes this order.
void WriteVertexProgram(FixedFunctionSource& out, const FixedFunctionKey& key)
{
    const int stageCount = GetStageCount(key);
    const bool lighting = (key.flags & kFFKeyLighting) != 0;
    const bool normals = (key.flags & kFFKeyHasNormals) != 0;
    const bool vertexColorNeeded = IsVertexColorNeeded(key);
    const bool noVertexColor = (key.flags & kFFKeyNoVertexColor) != 0;
    // These three are pieces of shader text, not values. The local vertexColor they may name is
    // declared further down under vertexColorNeeded, which is true whenever a colour material flag
    // is set.
    const char* ambient = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "mtl_u.mat_ambient";
    const char* diffuse = (key.flags & kFFKeyColorMaterialAmbientDiffuse) ? "vertexColor" : "mtl_u.mat_diffuse";
    const char* emission = (key.flags & kFFKeyColorMaterialEmission) ? "vertexColor" : "mtl_u.mat_emission";

    // Attribute numbers are dense: position, colour, normal, then the
    // coordinates of the sampled stages.
    LINE("struct ffpMtlVProgInput");
    LINE("{");
    // Numbered without gaps, as GetPipelineState numbers the fixed-function attributes. With a
    // normal, no colour and two sampled stages, the position is 0, the normal 1 and the
    // coordinates 2 and 3.
    int attribute = 0;
    LINE("\tfloat4\tpos [[attribute(", attribute++, ")]];");
    // Without a colour channel no attribute is declared, and the function reads ff_color instead.
    if (!noVertexColor && vertexColorNeeded)
        LINE("\tfloat4 color [[attribute(", attribute++, ")]];");
    if (normals)
        LINE("\tfloat3 normal [[attribute(", attribute++, ")]];");
    for (int i = 0; i < stageCount; ++i)
        if (IsStageTextureSampled(key, i))
            LINE("\t", GetTexCoordType(key, i), " texcoord", i, " [[attribute(", attribute++, ")]];");
    LINE("};");

    LINE("struct ffpMtlVProgOutput");
    LINE("{");
    LINE("\tfloat4\tscreen_pos [[position]];");
    LINE("\tfloat4\tv_color;");
    // The members passed on to the fragment stage are matched by name and type, so the conditions
    // here must stay the same as those in WriteFragmentShader.
    for (int i = 0; i < stageCount; ++i)
        if (IsStageTextureSampled(key, i))
            LINE("\t", GetTexCoordType(key, i), " texcoord", i, ";");
    if (key.fogMode > 0)
        LINE("    float4 fogColorPreMul;\n    float4 fogVar;");
    LINE("\tfloat\tpoint_sz [[point_size]];");
    LINE("};");
    LINE("");

    LINE("struct LightSourceParameters");
    LINE("{");
    LINE("\tfloat4\tdiffuse;");
    LINE("\tfloat4\tposition;");
    LINE("\tfloat4\tatten;");
    LINE("\tfloat3\tspotDirection;");
    LINE("};");
    LINE("struct MaterialParameters");
    LINE("{");
    LINE("\tfloat4\tdiffuse;");
    LINE("\tfloat4\tspecular;");
    LINE("\tfloat\tshininess;");
    LINE("};");

    if (lighting)
        WriteLightingFunctions(out, key);

    WriteUniformStruct(out, "ffpMtlVProgUniform", kVertexUniforms);

    LINE("vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& mtl_u [[buffer(0)]])");
    LINE("{");
    LINE("\tffpMtlVProgOutput mtl_o;");
    LINE("\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;");
    // Written for all topologies, as the same program may draw points.
    LINE("\tmtl_o.point_sz = 1.0f;");
    for (int i = 0; i < stageCount; ++i)
    {
        if (!IsStageTextureSampled(key, i))
            continue;
        // Cube coordinates are directions and pass through unscaled. Others are scaled by xy and
        // moved by zw: 0.5 with a scale of 2 and an offset of 0.25 becomes 1.25.
        if (IsCubeStage(key, i))
            LINE("\tmtl_o.texcoord", i, " = mtl_i.texcoord", i, ";");
        else
            LINE("\tmtl_o.texcoord", i, " = mtl_i.texcoord", i, " * mtl_u.textureST", i, ".xy + mtl_u.textureST", i, ".zw;");
    }
    if (vertexColorNeeded)
        LINE(noVertexColor ? "\tfloat4 vertexColor = mtl_u.ff_color;" : "\tfloat4 vertexColor = mtl_i.color;");
    if (lighting)
    {
        // Emission and scene ambient form the base colour. Without normals or lights it is all
        // that lighting yields.
        LINE("\tfloat3 color = ", emission, ".rgb + ", ambient, ".rgb * mtl_u.lightmodel_ambient.rgb;");
        if (key.lightCount > 0 && normals)
        {
            LINE("\tMaterialParameters mat;");
            LINE("\tmat.diffuse = ", diffuse, ";");
            LINE("\tmat.specular = mtl_u.mat_specular;");
            LINE("\tmat.shininess = mtl_u.mat_shininess.x;");
            // The w of 0 keeps any translation in the matrix away from the normal.
            LINE("\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;");
            // Directional lights do not take the eye position, so it is not computed when there
            // are no others.
            if ((key.flags & kFFKeyAllLightsDirectional) == 0)
                LINE("    float4 eyePosition  = mtl_u.mv * mtl_i.pos;");
            const int lightCount = std::min<int>(key.lightCount, kFFKeyMaxLights);
            for (int i = 0; i < lightCount; ++i)
            {
                LINE("\tLightSourceParameters light", i, ";");
                LINE("\tlight", i, ".diffuse = ", "mtl_u.light", i, "Diffuse;");
                LINE("\tlight", i, ".position = ", "mtl_u.light", i, "Position;");
                LINE("\tlight", i, ".spotDirection = ", "mtl_u.light", i, "SpotDirection.xyz;");
                LINE("\tlight", i, ".atten = ", "mtl_u.light", i, "Atten;");
                // Picks the helper when the source is generated, so the shader itself does not
                // branch on the type: 0 is a spot light, 1 a directional light and the rest are
                // point lights.
                switch (GetFixedFunctionLightType(key, i))
                {
                case 0: LINE("\tcolor += computeSpotLight(light", i, ", eyePosition, eyeNormal, mat);"); break;
                case 1: LINE("\tcolor += computeDirLight(light", i, ", eyeNormal, mat);"); break;
                default: LINE("\tcolor += computePointLight(light", i, ", eyePosition, eyeNormal, mat);"); break;
                }
            }
        }
        // Lights do not change the alpha; it comes from the material's diffuse colour, or from the
        // vertex colour when that replaces it.
        LINE("    float alpha = ", diffuse, ".a;");
        LINE("    mtl_o.v_color = float4(color, alpha);");
    }
    else
        LINE("    mtl_o.v_color = vertexColor;");
    // fogVar is the share of the surface colour that remains: 1 is no fog and 0 is full fog. It is
    // computed for each vertex from the clip-space z and interpolated.
    switch (key.fogMode)
    {
    case 3:
        LINE("\tfloat _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;");
        // Squared mode: a scaled depth of 2 becomes 4, leaving exp2(-4) = 0.0625 of the colour.
        LINE("\t_patchFog = _patchFog * _patchFog;");
        LINE("\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));");
        break;
    case 2:
        LINE("\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;");
        LINE("\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));");
        break;
    case 1:
        // Linear mode, with slope and offset prepared by PrepareFixedFunction: -0.02 and 1.2 at
        // depth 35 give 0.5.
        LINE("\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));");
        break;
    default:
        break;
    }
    if (key.fogMode >= 1 && key.fogMode <= 3)
    {
        // With a factor of 1 in alpha, the fog term gets an alpha of 0 and the fragment's own
        // alpha passes through unchanged. This must come before the next line, which reads fogVar.
        LINE("\tmtl_o.fogVar.a = 1.0;");
        LINE("\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);");
    }
    LINE("\treturn mtl_o;");
    LINE("};");
}

// Writes the fragment stage: the combiners run in stage order on a running colour, then fog is
// added, then the alpha test decides whether the fragment is kept.
void WriteFragmentShader(FixedFunctionSource& out, const FixedFunctionKey& key)
{
    const int stageCount = GetStageCount(key);

    LINE("struct ffpMtlFShaderInput");
    LINE("{");
    LINE("\tfloat4 v_color;");
    for (int i = 0; i < stageCount; ++i)
        if (IsStageTextureSampled(key, i))
            LINE("\t", GetTexCoordType(key, i), " texcoord", i, ";");
    if (key.fogMode > 0)
        LINE("    float4 fogColorPreMul;\n    float4 fogVar;");
    LINE("};");
    LINE("struct ffpMtlFShaderOutput");
    LINE("{");
    LINE("\tfloat4 fragData0 [[color(0)]];");
    LINE("};");
    WriteUniformStruct(out, "ffpMtlFShaderUniform", kFragmentUniforms);

    LINE("fragment ffpMtlFShaderOutput ffpMtlFShaderMain(");
    LINE("\tffpMtlFShaderInput mtl_i [[stage_in]],");
    // Every stage declares its texture and sampler, sampled or not, at the slot equal to its
    // number. That is the unit SetTextureCombinersThreadable binds the stage's texture to.
    for (int i = 0; i < stageCount; ++i)
        LINE("\t", IsCubeStage(key, i) ? "texturecube<float>" : "texture2d<float>", " tex", i, " [[texture(", i,
             ")]], sampler smp", i, " [[sampler(", i, ")]],");
    LINE("\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]");
    LINE(")");
    LINE("{");
    LINE("\tffpMtlFShaderOutput mtl_o;");
    LINE("    float4 color = mtl_i.v_color;");
    for (int i = 0; i < stageCount; ++i)
    {
        LINE("    {\n        /* Combiner ", i, " */");
        // Uses the same test as the coordinate members above, since the sample needs texcoord of
        // this stage to exist.
        if (IsStageTextureSampled(key, i))
            LINE("\t\tfloat4 texture = tex", i, ".sample(smp", i, ", mtl_i.texcoord", i, ");");
        // Stage 0 starts from the interpolated vertex colour, and later stages from the result of
        // the one before. The cast to void below keeps the compiler quiet when a combiner does not
        // use it.
        LINE("\t\tfloat4 prev = ", i > 0 ? "color" : "mtl_i.v_color", ";");
        LINE("\t\t(void)prev;");
        WriteStageCombiners(kFixedFunctionMetal, out, key, i);
        LINE("    }");
    }
    if (key.fogMode > 0)
        LINE("\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;");
    // Function 1 lets no fragment pass, so the discard has no condition. For the others the
    // operator is the one under which the fragment is dropped, and a null operator writes no test.
    if (key.alphaTestFunc == 1)
        LINE("        discard_fragment();");
    else if (const char* discardOperator = GetAlphaTestDiscardOperator(kFixedFunctionMetal, key.alphaTestFunc))
    {
        LINE("    if(color.a", discardOperator, "mtl_u.alphaTestReference.a)");
        LINE("        discard_fragment();");
    }
    LINE("\tmtl_o.fragData0 = color;");
    LINE("\treturn mtl_o;");
    LINE("};");
}
}  // namespace

bool IsStageTextureSampled(const FixedFunctionKey& key, int stage)
{
    // Stages outside the key's arrays count as unsampled. The stage count of the key is not
    // checked here, so callers stay within it themselves.
    if (stage < 0 || stage >= kFFKeyMaxTextureStages)
        return false;
    return ReadsTexture(key.colorCombiner[stage]) || ReadsTexture(key.alphaCombiner[stage]);
}

FixedFunctionSource GenerateFixedFunctionProgramMetal(const FixedFunctionKey& key)
{
    // Both stages fit in one source because their struct and function names differ; the includes
    // are written once at the top.
    FixedFunctionSource out = MakeFixedFunctionSource();
    WriteIncludes(out);
    out += "\n\n/* Vertex Program */\n\n";
    WriteVertexProgram(out, key);
    out += "\n\n/* Fragment Shader */\n\n";
    WriteFragmentShader(out, key);
    return out;
}

FixedFunctionSource GenerateFixedFunctionVertexSourceMetal(const FixedFunctionKey& key)
{
    // Gives the same vertex text as the combined source, with its own includes so that it compiles
    // alone.
    FixedFunctionSource out = MakeFixedFunctionSource();
    WriteIncludes(out);
    WriteVertexProgram(out, key);
    return out;
}

FixedFunctionSource GenerateFixedFunctionFragmentSourceMetal(const FixedFunctionKey& key)
{
    FixedFunctionSource out = MakeFixedFunctionSource();
    WriteIncludes(out);
    WriteFragmentShader(out, key);
    return out;
}

void BindFixedFunctionUniformsMetal(GpuProgramParameters& vertexParams, GpuProgramParameters& fragmentParams)
{
    // The layouts are independent of any key and need registering just once before the programs'
    // constants are written.
    RegisterUniformBuffer(vertexParams, "ffpMtlVProgUniform", kVertexUniforms);
    RegisterUniformBuffer(fragmentParams, "ffpMtlFShaderUniform", kFragmentUniforms);
}
