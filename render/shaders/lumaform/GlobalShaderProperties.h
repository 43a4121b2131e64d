#pragma once
#include "render/shaders/ShaderKeywords.h"
#include <cstdint>

// The process-wide shader state: how many 64-bit words of a keyword set are
// in use (the keyword registry writes it), the globally enabled keywords.
// Created by an initialise callback at order -1, before the name and keyword
// registries, and destroyed by the matching clean-up callback.
struct GlobalShaderProperties
{
    int32_t keywordWordCount = 0;
    ShaderKeywordSet keywords;
};

// The state, created now when it does not exist yet.
GlobalShaderProperties& GetGlobalShaderProperties();
