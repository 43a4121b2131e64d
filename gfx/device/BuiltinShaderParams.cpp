/*
 * Holds the fixed name tables of the built-in matrices, vectors and textures and translates both
 * ways. Going from index to name reads a table directly. Going from name to index searches one of
 * four lists behind a single global pointer, each made from a table plus its aliases, if it has
 * any. The first lookup builds the lists, and after cleanup the next lookup builds them again. The
 * per-object matrix lookup also picks the slot to fill in a program's table, and the value block
 * gets its starting values here.
 */
#include "gfx/device/BuiltinShaderParams.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/LabelledAllocator.h"
#include <algorithm>
#include <cstring>

namespace
{
// A second name for an entry of a main table: index is a position in that table, so both names
// lead to the same value.
struct BuiltinNameAlias
{
    const char* name;
    int index;
};

// The order must match BuiltinPerObjectMatrix: _Object2World stands at 2, which is
// kShaderInstanceMatM. SetBuiltinMatrixSlot uses the same positions to index a program's slots.
static const char* const kBuiltinPerObjectMatrixNames[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0",
    "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
    "_glesNormalMatrix",
};

// Positions here index BuiltinShaderParamValues::matrices and must agree with BuiltinMatrixParam
// and kBuiltinMatrixAliases. A name inserted before _World2Shadow, at 5, would shift the shadow
// matrices and leave their aliases pointing one entry too early.
static const char* const kBuiltinMatrixNames[] = {
    "quarn_MatrixV", "glstate_matrix_projection", "quarn_MatrixVP",
    "_WorldToCamera", "_CameraToWorld", "_World2Shadow",
    "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
    "quarn_LightmapMatrix", "_Projector", "_ProjectorDistance",
    "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
    "quarn_CameraProjection", "quarn_CameraInvProjection",
};

// Positions here index BuiltinShaderParamValues::vectors. The lights come in runs of eight: light
// 2 has its colour at 2, position at 8 + 2 = 10, spot direction at 18 and attenuation at 26.
// BuiltinVectorParam repeats some positions as numbers, such as 68 for _Time, so inserting or
// reordering names means changing that enum and the aliases too.
static const char* const kBuiltinVectorNames[] = {
    "quarn_LightColor0", "quarn_LightColor1", "quarn_LightColor2",
    "quarn_LightColor3", "quarn_LightColor4", "quarn_LightColor5",
    "quarn_LightColor6", "quarn_LightColor7", "quarn_LightPosition0",
    "quarn_LightPosition1", "quarn_LightPosition2", "quarn_LightPosition3",
    "quarn_LightPosition4", "quarn_LightPosition5", "quarn_LightPosition6",
    "quarn_LightPosition7", "quarn_SpotDirection0", "quarn_SpotDirection1",
    "quarn_SpotDirection2", "quarn_SpotDirection3", "quarn_SpotDirection4",
    "quarn_SpotDirection5", "quarn_SpotDirection6", "quarn_SpotDirection7",
    "quarn_LightAtten0", "quarn_LightAtten1", "quarn_LightAtten2",
    "quarn_LightAtten3", "quarn_LightAtten4", "quarn_LightAtten5",
    "quarn_LightAtten6", "quarn_LightAtten7", "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "quarn_OrthoParams", "_LightPositionRange", "quarn_Ambient",
    "quarn_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1",
    "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData",
    "quarn_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "quarn_ShadowSplitSpheres0", "quarn_ShadowSplitSpheres1", "quarn_ShadowSplitSpheres2",
    "quarn_ShadowSplitSpheres3", "quarn_ShadowSplitSqRadii", "quarn_ShadowCascadeScales",
    "quarn_ShadowFadeCenterAndType", "quarn_LODFade", "quarn_LightmapST",
    "quarn_DynamicLightmapST", "quarn_SHAr", "quarn_SHAg",
    "quarn_SHAb", "quarn_SHBr", "quarn_SHBg",
    "quarn_SHBb", "quarn_SHC", "_Time",
    "_SinTime", "_CosTime", "_PiTime",
    "quarn_DeltaTime", "quarn_4LightPosX0", "quarn_4LightPosY0",
    "quarn_4LightPosZ0", "quarn_4LightAtten0", "quarn_FogStart",
    "quarn_FogEnd", "quarn_FogDensity", "quarn_FogColor",
    "quarn_FogParams", "quarn_ColorSpaceGrey", "quarn_ColorSpaceDouble",
    "quarn_ColorSpaceLuminance", "quarn_LightGammaCorrectionConsts", "quarn_NPOTScale",
    "quarn_CameraWorldClipPlanes0", "quarn_CameraWorldClipPlanes1", "quarn_CameraWorldClipPlanes2",
    "quarn_CameraWorldClipPlanes3", "quarn_CameraWorldClipPlanes4", "quarn_CameraWorldClipPlanes5",
    "quarn_AmbientSky", "quarn_AmbientEquator", "quarn_AmbientGround",
    "quarn_ColorSpaceDielectricSpec", "_PlanarReflection0", "_PlanarReflection1",
    "_PlanarReflection2", "_PlanarReflectionTangent0", "_PlanarReflectionTangent1",
    "_PlanarReflectionTangent2", "_PlanarReflectionBiTangent0", "_PlanarReflectionBiTangent1",
    "_PlanarReflectionBiTangent2", "white_TexelSize", "black_TexelSize",
    "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize",
    "blackCube_TexelSize", "lightmap_TexelSize", "quarn_Lightmap_TexelSize",
    "quarn_LightmapInd_TexelSize", "quarn_DynamicLightmap_TexelSize", "quarn_DynamicLightmapDirectionality_TexelSize",
    "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize",
    "_DitherMaskLOD2D_TexelSize", "quarn_RandomRotation16_TexelSize", "quarn_NHxRoughness_TexelSize",
    "quarn_SpecCube_TexelSize", "white_HDR", "black_HDR",
    "red_HDR", "gray_HDR", "grey_HDR",
    "grayscaleRamp_HDR", "greyscaleRamp_HDR", "bump_HDR",
    "blackCube_HDR", "lightmap_HDR", "quarn_Lightmap_HDR",
    "quarn_LightmapInd_HDR", "quarn_DynamicLightmap_HDR", "quarn_DynamicLightmapDirectionality_HDR",
    "_LightTextureB0_HDR", "_GUIClipTexture_HDR", "_DitherMaskLOD_HDR",
    "_DitherMaskLOD2D_HDR", "quarn_RandomRotation16_HDR", "quarn_NHxRoughness_HDR",
    "quarn_SpecCube0_HDR", "quarn_SpecCube0_BoxMax", "quarn_SpecCube0_BoxMin",
    "quarn_SpecCube0_ProbePosition", "quarn_SpecCube1_HDR", "quarn_SpecCube1_BoxMax",
    "quarn_SpecCube1_BoxMin", "quarn_SpecCube1_ProbePosition", "_glesFFColor",
    "_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2",
    "_glesTextureEnvColor3", "_glesTextureST0", "_glesTextureST1",
    "_glesTextureST2", "_glesTextureST3", "_glesFrontMaterial.emission",
    "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular",
    "_glesFrontMaterial.shininess", "_glesAlphaTestReference", "_glesFogColor",
    "_glesFogParams", "_glesLightColor0", "_glesLightColor1",
    "_glesLightColor2", "_glesLightColor3", "_glesLightColor4",
    "_glesLightColor5", "_glesLightColor6", "_glesLightColor7",
};

static const char* const kBuiltinTextureNames[] = {
    "white", "black", "red", "gray",
    "grey", "grayscaleRamp", "greyscaleRamp", "bump",
    "blackCube", "lightmap", "quarn_Lightmap", "quarn_LightmapInd",
    "quarn_DynamicLightmap", "quarn_DynamicDirectionality", "quarn_DynamicNormal", "_DitherMaskLOD",
    "_DitherMaskLOD2D", "quarn_RandomRotation16", "quarn_NHxRoughness", "quarn_SpecCube0",
    "quarn_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2",
};

// Covers lights 0 to 3. Each index is the start of a run in kBuiltinVectorNames plus the light
// number: glstate_light2_position is 8 + 2 = 10, the place of quarn_LightPosition2.
static const BuiltinNameAlias kBuiltinVectorAliases[] = {
    { "glstate_light0_diffuse", 0 },
    { "glstate_light1_diffuse", 1 },
    { "glstate_light2_diffuse", 2 },
    { "glstate_light3_diffuse", 3 },
    { "glstate_light0_position", 8 },
    { "glstate_light1_position", 9 },
    { "glstate_light2_position", 10 },
    { "glstate_light3_position", 11 },
    { "glstate_light0_attenuation", 24 },
    { "glstate_light1_attenuation", 25 },
    { "glstate_light2_attenuation", 26 },
    { "glstate_light3_attenuation", 27 },
    { "glstate_light0_spotDirection", 16 },
    { "glstate_light1_spotDirection", 17 },
    { "glstate_light2_spotDirection", 18 },
    { "glstate_light3_spotDirection", 19 },
};

static const BuiltinNameAlias kBuiltinMatrixAliases[] = {
    { "quarn_World2Shadow", 5 },
    { "quarn_World2Shadow0", 5 },
    { "quarn_World2Shadow1", 6 },
    { "quarn_World2Shadow2", 7 },
    { "quarn_World2Shadow3", 8 },
};

// The header's counts bound the loops in FillList, so a table of another length must not compile.
// This also catches a missing comma, which would join two neighbouring names into one string.
// Names in the wrong order are not caught.
static_assert(sizeof(kBuiltinPerObjectMatrixNames) / sizeof(kBuiltinPerObjectMatrixNames[0]) == kBuiltinPerObjectMatrixCount, "7 per-object matrices");
static_assert(sizeof(kBuiltinMatrixNames) / sizeof(kBuiltinMatrixNames[0]) == kBuiltinMatrixParamCount, "17 matrices");
static_assert(sizeof(kBuiltinVectorNames) / sizeof(kBuiltinVectorNames[0]) == kBuiltinVectorParamCount, "180 vectors");
static_assert(sizeof(kBuiltinTextureNames) / sizeof(kBuiltinTextureNames[0]) == kBuiltinTextureCount, "24 textures");
static_assert(sizeof(kBuiltinVectorAliases) / sizeof(kBuiltinVectorAliases[0]) == kBuiltinVectorAliasCount, "16 vector aliases");
static_assert(sizeof(kBuiltinMatrixAliases) / sizeof(kBuiltinMatrixAliases[0]) == kBuiltinMatrixAliasCount, "5 matrix aliases");

// The name points to a string literal in the tables, so an entry owns nothing, and its index stays
// right wherever sorting moves it.
struct NameIndexPair
{
    const char* name;
    int index;
};
typedef LabelledVector<NameIndexPair> NameIndexList;

struct BuiltinLookupLists
{
    NameIndexList perObjectMatrices{LabelledAllocator<NameIndexPair>(kMemDynamicArray)};
    NameIndexList vectors{LabelledAllocator<NameIndexPair>(kMemDynamicArray)};
    NameIndexList matrices{LabelledAllocator<NameIndexPair>(kMemDynamicArray)};
    NameIndexList textures{LabelledAllocator<NameIndexPair>(kMemDynamicArray)};
};

BuiltinLookupLists* gBuiltinLookupLists = nullptr;

// Main names go in first with their position as index, then the aliases with the index they carry.
// For the vectors that makes 180 + 16 = 196 entries.
void FillList(NameIndexList& list, const char* const* names, int count, const BuiltinNameAlias* aliases, int aliasCount)
{
    list.reserve(count + aliasCount);
    for (int i = 0; i < count; ++i)
        list.push_back(NameIndexPair{names[i], i});
    // With aliasCount 0 the body never runs, which is why a table without aliases can pass null.
    for (int i = 0; i < aliasCount; ++i)
        list.push_back(NameIndexPair{aliases[i].name, aliases[i].index});
    // The stable sort keeps equal names in insertion order, so a main name would stay ahead of an
    // alias spelled the same, and FindInList takes the first match.
    std::stable_sort(list.begin(), list.end(),
                     [](const NameIndexPair& a, const NameIndexPair& b) { return strcmp(a.name, b.name) < 0; });
}

// Walks from the front comparing whole names. On a miss or a null name outIndex keeps its old
// value, so callers must go by the result.
bool FindInList(const NameIndexList& list, const char* name, int* outIndex)
{
    if (name == nullptr)
        return false;
    for (const NameIndexPair& entry : list)
    {
        if (strcmp(entry.name, name) == 0)
        {
            if (outIndex != nullptr)
                *outIndex = entry.index;
            return true;
        }
    }
    return false;
}

// The four name lookups get their lists through here, so they work whether or not initialization
// was called first, and also after a cleanup.
BuiltinLookupLists& GetLookupLists()
{
    InitializeBuiltinShaderParamMaps();
    return *gBuiltinLookupLists;
}

// Shared bounds check of the four name getters: among the 17 matrices, 16 gives
// quarn_CameraInvProjection, while 17 and -1 give null.
const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : nullptr;
}
}  // namespace

const char* GetBuiltinPerObjectMatrixName(int index) { return NameAt(kBuiltinPerObjectMatrixNames, kBuiltinPerObjectMatrixCount, index); }
const char* GetBuiltinMatrixParamName(int index) { return NameAt(kBuiltinMatrixNames, kBuiltinMatrixParamCount, index); }
const char* GetBuiltinVectorParamName(int index) { return NameAt(kBuiltinVectorNames, kBuiltinVectorParamCount, index); }
const char* GetBuiltinTextureName(int index) { return NameAt(kBuiltinTextureNames, kBuiltinTextureCount, index); }

void InitializeBuiltinShaderParamMaps()
{
    if (gBuiltinLookupLists != nullptr)
        return;
    // Comes before the allocation below, since that allocation and the lists' allocators work with
    // memory labels.
    InitializeMemoryLabelIDs();
    BuiltinLookupLists* lists = QuarnNew<BuiltinLookupLists>(kMemGfxDevice);
    FillList(lists->perObjectMatrices, kBuiltinPerObjectMatrixNames, kBuiltinPerObjectMatrixCount, nullptr, 0);
    FillList(lists->vectors, kBuiltinVectorNames, kBuiltinVectorParamCount, kBuiltinVectorAliases, kBuiltinVectorAliasCount);
    FillList(lists->matrices, kBuiltinMatrixNames, kBuiltinMatrixParamCount, kBuiltinMatrixAliases, kBuiltinMatrixAliasCount);
    FillList(lists->textures, kBuiltinTextureNames, kBuiltinTextureCount, nullptr, 0);
    // Set last, once the four lists are filled, so the pointer never refers to half-built lists.
    gBuiltinLookupLists = lists;
}

void CleanupBuiltinShaderParamMaps()
{
    QuarnDelete(gBuiltinLookupLists, kMemGfxDevice);
    // Without this reset the next initialization would return early and lookups would read freed
    // memory. Indices found earlier stay valid, because they come from the constant tables.
    gBuiltinLookupLists = nullptr;
}

bool FindBuiltinPerObjectMatrix(const char* name, int* outIndex) { return FindInList(GetLookupLists().perObjectMatrices, name, outIndex); }
bool FindBuiltinVectorParam(const char* name, int* outIndex) { return FindInList(GetLookupLists().vectors, name, outIndex); }
bool FindBuiltinMatrixParam(const char* name, int* outIndex) { return FindInList(GetLookupLists().matrices, name, outIndex); }
bool FindBuiltinTexture(const char* name, int* outIndex) { return FindInList(GetLookupLists().textures, name, outIndex); }

// The name _Object2World has index 2, so slots[2] is filled. The index needs no range check: the
// list comes from the 7-entry table, so a hit lies in 0 to 6.
bool SetBuiltinMatrixSlot(BuiltinMatrixParamSlot slots[kBuiltinPerObjectMatrixCount], const char* name,
                          int location, int rows, int columns, int constantBufferWord)
{
    int index = -1;
    if (!FindBuiltinPerObjectMatrix(name, &index))
        return false;
    BuiltinMatrixParamSlot& slot = slots[index];
    slot.location = location;
    slot.rows = static_cast<int16_t>(rows);
    slot.columns = static_cast<int16_t>(columns);
    slot.constantBufferWord = constantBufferWord;
    return true;
}

// Clearing by memset relies on the vector and matrix types being plain floats, for which zero
// bytes mean 0.0f.
BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    memset(vectors, 0, sizeof(vectors));
    memset(matrices, 0, sizeof(matrices));
    // Covers vectors 8 to 15, one per light position; their y, z and w stay 0.
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0f;
}
