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
