#pragma once
#include "render/shaders/ShaderKeywords.h"
#include <cstdint>

namespace Lumaform
{
class PropertySheet;
}

// The process-wide shader state: how many 64-bit words of a keyword set are
// in use (the keyword registry writes it), the globally enabled keywords and
// the global property sheet (created empty).
// Created by an initialise callback at order -1, before the name and keyword
// registries, and destroyed by the matching clean-up callback.
struct GlobalShaderProperties
{
    int32_t keywordWordCount = 0;
    ShaderKeywordSet keywords;
    Lumaform::PropertySheet* sheet;

    GlobalShaderProperties();
    ~GlobalShaderProperties();
    GlobalShaderProperties(const GlobalShaderProperties&) = delete;
    GlobalShaderProperties& operator=(const GlobalShaderProperties&) = delete;

    Lumaform::PropertySheet& GetSheet() { return *sheet; }
};

// The state, created now when it does not exist yet.
GlobalShaderProperties& GetGlobalShaderProperties();
