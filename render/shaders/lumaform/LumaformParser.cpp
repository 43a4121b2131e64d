#include "render/shaders/lumaform/LumaformParser.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/ShaderTags.h"

// The parser unit's start-up and shut-down: the keyword registry first, then
// the tag registry.
void InitializeLumaformParser(void*)
{
    InitializeShaderKeywords();
    InitializeShaderTags();
}

void CleanupLumaformParser(void*)
{
    CleanupShaderKeywords();
    CleanupShaderTags();
}

namespace
{
InitializeAndCleanupRegistration s_LumaformParserRegistration(&InitializeLumaformParser, &CleanupLumaformParser, 0);
}
