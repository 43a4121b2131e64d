#include "NullGfxDevice.h"
#include "core/memory/MemoryMacros.h"
#include "render/shaders/lumaform/ShaderProgram.h"

NullGfxDevice::NullGfxDevice()
{
    m_Renderer = kGfxRendererNull;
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
