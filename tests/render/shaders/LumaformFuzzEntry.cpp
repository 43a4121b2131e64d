#include "LumaformFuzzEntry.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/LumaformParser.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "serialize/ObjectImage.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/render/shaders/LumaformDump.h"
#include "tests/support/FuzzProcess.h"
#include <cstdlib>

void LumaformFuzzInitialize()
{
    InitializeFuzzReadingProcess();
}

namespace
{
// A shader asset made from the input: its text set (parsed and built), or
// its stored form read and then loaded. It is destroyed with its parsed form.
void FuzzShaderAsset(const uint8_t* data, size_t size, GfxDeviceRenderer renderer, bool stored)
{
    RecordingGfxDevice* device = RecordingGfxDevice::Create(renderer);
    device->programCreation = RecordingGfxDevice::kCreateSupported;
    SetGfxDevice(device);
    Object* object = ProduceObject(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Shader* shader = static_cast<Shader*>(object);
    if (stored)
    {
        dynamic_array<uint8_t> image(kMemTempAlloc);
        image.assign(data, data + size);
        ReadObjectFromMemory(*shader, image, 0);
        // Stored dependencies name nothing here; a baked shader resolves
        // names only among them.
        shader->AfterLoad(0);
    }
    else
        shader->SetScriptText(std::string(reinterpret_cast<const char*>(data), size));
    if (Lumaform::RuntimeShader* parsed = shader->GetParsedForm())
    {
        parsed->PostLoad();
        int passIndex = 0;
        for (int i = 0; i < parsed->GetSubShaderCount(); ++i)
            shader->GetShadowCasterPassToUse(i, passIndex);
    }
    Shader::ProcessPendingShaders();
    DestroySingleObject(shader);
    SetGfxDevice(nullptr);
    QuarnDelete(device, kMemGfxDevice);
}
}  // namespace

int LumaformFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const GfxDeviceRenderer kRenderers[] = {kGfxRendererMetal, kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x};
    const int selector = data[0] % 3;
    const int mode = (data[0] / 3) % 3;
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const GraphicsCapsGLES saved = gles;
    gles.platformTagCount = 0;
    gles.platformTags[gles.platformTagCount++] = "gles ";
    if (selector == 2)
        gles.platformTags[gles.platformTagCount++] = "gles3 ";

    if (mode != 0)
        FuzzShaderAsset(data + 1, size - 1, kRenderers[selector], mode == 2);
    else
    {
        ShaderErrors errors;
        ParsedShader* shader =
            LumaformParserDriver(reinterpret_cast<const char*>(data + 1), size - 1, kRenderers[selector], errors);
        // Every part of the tree is readable.
        if (shader != nullptr)
        {
            volatile size_t length = lumaformtest::DumpShader(*shader, true).size();
            (void)length;
        }
        volatile size_t messages = lumaformtest::DumpMessages(errors).size();
        (void)messages;
        QuarnDelete(shader, kMemShader);
    }
    // The parse leaves no state behind for the next input.
    if (LumaformStateDepth() != 0)
        std::abort();
    gles = saved;
    return 0;
}
