#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "core/utility/InitializeAndCleanup.h"

namespace
{
LazyStaticObject<GlobalShaderProperties> s_GlobalShaderProperties(kMemShader, "Shader", "GlobalShaderProperties",
                                                                  kLazyCreateAtInitialize, -1);
}

GlobalShaderProperties& GetGlobalShaderProperties()
{
    return *s_GlobalShaderProperties.GetOrCreate();
}
