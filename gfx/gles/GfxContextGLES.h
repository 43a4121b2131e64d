#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "gfx/gles/FramebufferGLES.h"
#include <cstdint>

class GLESApi;

// What the device keeps per GL context: objects that contexts cannot share.
struct ContextGLES
{
    explicit ContextGLES(GLESApi* api) : framebuffer(this, api) {}

    FramebufferGLES framebuffer;
    uint32_t vertexArray = 0;   // 0 without vertex-array objects
};

// The device's contexts by native context key. The first one made is the
// default; key 1 selects the default once there is one.
class GfxContextGLES
{
public:
    GfxContextGLES(int createdLevel, int requestedLevel);
    // Frees the records; their GL objects must have been deleted (DeleteAll).
    ~GfxContextGLES();

    // Makes the context of the key current, creating its record (and its
    // vertex-array object) on first use; created tells which happened.
    ContextGLES& MakeCurrent(GLESApi& api, const void* key, bool* created);
    ContextGLES* GetCurrent() const { return m_Current; }
    ContextGLES* GetDefault() const { return m_Default; }
    size_t GetCount() const { return m_Contexts.size(); }
    int GetCreatedLevel() const { return m_CreatedLevel; }
    int GetRequestedLevel() const { return m_RequestedLevel; }

    // Calls f(context) for every context.
    template<class F>
    void ForEach(F f)
    {
        for (auto& entry : m_Contexts)
            f(*entry.second);
    }
    // Deletes the vertex-array objects and framebuffers of every context.
    void DeleteAll(GLESApi& api);

private:
    LabelledMap<const void*, ContextGLES*> m_Contexts;
    const void* m_CurrentKey;
    ContextGLES* m_Current;
    const void* m_DefaultKey;
    ContextGLES* m_Default;
    int m_CreatedLevel;
    int m_RequestedLevel;
};
