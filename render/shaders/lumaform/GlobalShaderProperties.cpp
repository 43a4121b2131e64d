/*
 * Holds the single instance of the global shader state and ties its reference to the property
 * sheet to its own lifetime.
 */
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/shaders/lumaform/PropertySheet.h"

namespace
{
LazyStaticObject<GlobalShaderProperties> s_GlobalShaderProperties(kMemShader, "Shader", "GlobalShaderProperties",
                                                                  kLazyCreateAtInitialize, -1);
}

GlobalShaderProperties::GlobalShaderProperties() : sheet(QuarnNew<Lumaform::PropertySheet>(kMemShader, kMemShader)) {}

GlobalShaderProperties::~GlobalShaderProperties()
{
    // The sheet is reference counted, so this drops one reference and other holders may keep it
    // alive.
    sheet->Release();
}

GlobalShaderProperties& GetGlobalShaderProperties()
{
    return *s_GlobalShaderProperties.GetOrCreate();
}
