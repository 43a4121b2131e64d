#include "LumaformFuzzEntry.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "tests/render/shaders/LumaformDump.h"
#include "tests/support/FuzzProcess.h"
#include <cstdlib>

void LumaformFuzzInitialize()
{
    InitializeFuzzProcess();
    ExecuteInitializeCallbacks();
}

int LumaformFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int kRenderers[] = {kGfxRendererMetal, kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x};
    const int selector = data[0] % 3;
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const GraphicsCapsGLES saved = gles;
    gles.platformTagCount = 0;
    gles.platformTags[gles.platformTagCount++] = "gles ";
    if (selector == 2)
        gles.platformTags[gles.platformTagCount++] = "gles3 ";

    ShaderErrors errors;
    ParsedShader* shader = LumaformParserDriver(reinterpret_cast<const char*>(data + 1), size - 1, kRenderers[selector], errors);
    // Every part of the tree is readable.
    if (shader != nullptr)
    {
        volatile size_t length = lumaformtest::DumpShader(*shader, true).size();
        (void)length;
    }
    volatile size_t messages = lumaformtest::DumpMessages(errors).size();
    (void)messages;
    QuarnDelete(shader, kMemShader);
    // The parse leaves no state behind for the next input.
    if (LumaformStateDepth() != 0)
        std::abort();
    gles = saved;
    return 0;
}
