#pragma once
#include <cstdint>

// A set of shader keywords: bit i stands for keyword index i of the keyword
// registry (index i is bit i mod 64 of word i / 64).
struct ShaderKeywordSet
{
    enum { kMaxKeywords = 128, kWordCount = 2 };

    uint64_t words[kWordCount] = {0, 0};

    void Enable(int index) { words[index / 64] |= uint64_t(1) << (index % 64); }
    void Disable(int index) { words[index / 64] &= ~(uint64_t(1) << (index % 64)); }
    bool IsEnabled(int index) const { return (words[index / 64] >> (index % 64)) & 1; }
    void Reset() { words[0] = words[1] = 0; }
    bool operator==(const ShaderKeywordSet& o) const { return words[0] == o.words[0] && words[1] == o.words[1]; }
};

// Keywords registered when the registry is created, at fixed indexes.
enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsOff = 5,
    kKeywordShadowsDepth = 6,
    kKeywordShadowsScreen = 7,
    kKeywordShadowsCube = 8,
    kKeywordShadowsSoft = 9,
    kKeywordShadowsSplitSpheres = 10,
    kKeywordShadowsNative = 11,
    kKeywordShadowsSingleCascade = 12,
    kKeywordLightmapOff = 13,
    kKeywordLightmapOn = 14,
    kKeywordDirLightmapOff = 15,
    kKeywordDirLightmapCombined = 16,
    kKeywordDirLightmapSeparate = 17,
    kKeywordDynamicLightmapOff = 18,
    kKeywordDynamicLightmapOn = 19,
    kKeywordFogLinear = 20,
    kKeywordFogExp = 21,
    kKeywordFogExp2 = 22,
    kKeywordEmission = 23,
    kKeywordVertexLightOn = 24,
    kKeywordSoftParticlesOn = 25,
    kKeywordHDRLightPrepassOn = 26,
    kKeywordEnableLODFade = 27,
    kKeywordHDROn = 28,
    kKeywordLODFadePercentage = 29,
    kKeywordLODFadeCrossfade = 30,
    kBuiltinShaderKeywordCount = 31,
};

// The process-wide registry of keyword names (case-sensitive) and their
// indexes, which count from 0 in order of first registration. It holds at
// most 128 names and lives on the main thread without a lock.
namespace ShaderKeywordMap
{
// The index of the name, registering it when new (the registry is created
// first when it does not exist). Past 128 names a new name is reported once
// and shares index 127.
int Create(const char* name);
}

// Creates the registry with the 31 built-in keywords (nothing when it exists).
void InitializeShaderKeywords();
// Frees every name and the registry.
void CleanupShaderKeywords();

// Clears the set, then enables every keyword of the string. Keywords are
// separated by blanks (character 32 only); empty pieces are skipped.
void ParseShaderKeywordString(const char* keywords, ShaderKeywordSet& out);
