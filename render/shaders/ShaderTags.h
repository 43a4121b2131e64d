#pragma once
#include <string>

// The process-wide registry of shader tag names and values: every string is
// turned into a small integer, compared ASCII case-insensitively (names that
// differ only in case are one entry, spelled as first registered).
// Identifiers are dense, in order of first registration; the registry starts
// with twelve fixed entries (0 "LIGHTMODE" .. 11 "SHADOWSUPPORT").

enum ShaderTagID
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
};

// Creates the registry with the fixed entries (nothing when it exists).
void InitializeShaderTags();
// Frees every entry and the registry.
void CleanupShaderTags();

// The identifier of the string, registering it when new. A registry that was
// not initialised yet is created first, so the fixed entries keep their
// identifiers.
int ShaderTagNameToID(const char* name);
// The stored spelling of the identifier, or "<unknown tag>".
std::string ShaderTagIDToName(int id);

// Light modes of a pass, named by the value of its LIGHTMODE tag (matched
// case-insensitively).
enum PassLightMode
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassLightPrePassBase = 6,
    kPassLightPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassLightModeCount = 12,
};

// Render-path categories a light mode feeds (bit numbers of a subshader's
// path mask); kRenderPathCategoryNone sets no bit.
enum RenderPathCategory
{
    kRenderPathCategoryVertex = 0,
    kRenderPathCategoryVertexLightmaps = 1,
    kRenderPathCategoryForward = 2,
    kRenderPathCategoryLightPrePass = 3,
    kRenderPathCategoryDeferred = 4,
    kRenderPathCategoryNone = 5,
};

// The light modes that feed a category, as a bit set over light modes.
enum { kPassLightModesWithCategory = 0x4FE };

// "ALWAYS", "VERTEX" ... "META"; null outside the table.
const char* GetPassLightModeName(int mode);
// The light mode of a name, case-insensitively; -1 when none matches.
int FindPassLightMode(const char* name);
// The category of a light mode (kRenderPathCategoryNone outside the table).
int GetPassLightModeCategory(int mode);

// Render queue names and values.
enum
{
    kBackgroundRenderQueue = 1000,
    kGeometryRenderQueue = 2000,
    kAlphaTestRenderQueue = 2450,
    kTransparentRenderQueue = 3000,
    kOverlayRenderQueue = 4000,
};

// Parses a queue tag value: a queue name (any case) alone, or followed by a
// signed base-10 offset ("Geometry+1", "Overlay-10"). Answers false and
// leaves outQueue alone when nothing matches, also when the offset or the
// sum does not fit in 32 bits.
bool ParseRenderQueueName(const char* value, int& outQueue);
