/*
 * Keeps one record of GL objects per native context key, along with which record is current and
 * which is the default. MakeCurrent looks a record up or builds it, generating GL names in
 * whatever context is bound at that moment. DeleteAll releases the GL objects while the destructor
 * frees only memory, so DeleteAll has to run first.
 */
#include "gfx/gles/GfxContextGLES.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"

GfxContextGLES::GfxContextGLES(int createdLevel, int requestedLevel)
    : m_Contexts(std::less<const void*>(), LabelledAllocator<std::pair<const void* const, ContextGLES*>>(kMemGfxDevice))
    , m_CurrentKey(nullptr)
    , m_Current(nullptr)
    , m_DefaultKey(nullptr)
    , m_Default(nullptr)
    , m_CreatedLevel(createdLevel)
    , m_RequestedLevel(requestedLevel)
{
}

GfxContextGLES::~GfxContextGLES()
{
    for (auto& entry : m_Contexts)
        QuarnDelete(entry.second, kMemGfxDevice);
}

ContextGLES& GfxContextGLES::MakeCurrent(GLESApi& api, const void* key, bool* created)
{
    // Key 1 is an alias only once a default exists. If the very first call passes 1, the record is
    // stored under 1 and becomes the default itself.
    if (key == reinterpret_cast<const void*>(uintptr_t(1)) && m_Default != nullptr)
        key = m_DefaultKey;
    *created = false;
    auto it = m_Contexts.find(key);
    ContextGLES* context = it != m_Contexts.end() ? it->second : nullptr;
    if (context == nullptr)
    {
        context = QuarnNew<ContextGLES>(kMemGfxDevice, &api);
        if (GetGraphicsCaps().gles.useVertexArrayObjects && api.gl.glGenVertexArrays != nullptr)
        {
            GLuint vertexArray = 0;
            api.gl.glGenVertexArrays(1, &vertexArray);
            context->vertexArray = vertexArray;
        }
        m_Contexts[key] = context;
        if (m_Default == nullptr)
        {
            m_Default = context;
            m_DefaultKey = key;
        }
        *created = true;
    }
    m_CurrentKey = key;
    m_Current = context;
    return *context;
}

void GfxContextGLES::DeleteAll(GLESApi& api)
{
    for (auto& entry : m_Contexts)
    {
        ContextGLES& context = *entry.second;
        context.framebuffer.DeleteFramebuffers();
        // The name is zeroed after deletion, so a repeated call does not delete it twice.
        if (context.vertexArray != 0 && api.gl.glDeleteVertexArrays != nullptr)
        {
            const GLuint name = context.vertexArray;
            api.gl.glDeleteVertexArrays(1, &name);
            context.vertexArray = 0;
        }
    }
}
