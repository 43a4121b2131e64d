#include "gfx/device/NullGfxDevice.h"
#include "core/memory/MemoryMacros.h"
#include "render/shaders/lumaform/ShaderProgram.h"

NullGfxDevice::NullGfxDevice(GfxDeviceRenderer renderer)
{
    m_Renderer = renderer;
    m_Identity.SetIdentity();
}

NullGfxDevice::~NullGfxDevice()
{
    DestroyDynamicVBO();
    DestroyImmediateModeData();
}

// There is no command stream: a sub-program goes at once.
void NullGfxDevice::DestroySubProgram(Lumaform::SubProgram* subProgram)
{
    QuarnDelete(subProgram, kMemShader);
}
