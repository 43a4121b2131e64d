#pragma once
#include <cstdint>

struct QuarnDisplaySurfaceGLES;
namespace ios { class GLContext; }

// The OpenGL ES half of the display surfaces: the GL objects behind a display
// surface, the engine surfaces over them, and the end-of-frame work. Every GL
// call runs under the display's own context and is followed by an error
// check that prints what GL reports.

// Makes a context current for its lifetime and restores the one before.
class EAGLContextScope
{
public:
    explicit EAGLContextScope(ios::GLContext* context);
    explicit EAGLContextScope(QuarnDisplaySurfaceGLES* surface);
    ~EAGLContextScope();
    EAGLContextScope(const EAGLContextScope&) = delete;
    EAGLContextScope& operator=(const EAGLContextScope&) = delete;

private:
    ios::GLContext* m_Previous;
    ios::GLContext* m_Current;
};

// What the contexts of the selected API can do; set by InitRenderingGLES.
bool IsDiscardSupportedGLES();
bool IsMultisamplingSupportedGLES();
bool IsPackedDepthStencilSupportedGLES();

// Once graphics are up. The selected API must be OpenGL ES 2 or 3.
void InitRenderingGLES();
// A context of the given context's API in its share group; without a
// context, one of the given API with no share group.
ios::GLContext* CreateSharedEAGLContext(ios::GLContext* context, int api);
void SetCurrentEAGLContext(ios::GLContext* context);
ios::GLContext* GetCurrentEAGLContext();
// Prints "OpenGLES error 0x%04X in %s:%i\n" when GL reports an error.
void CheckGLESError(const char* source, int line);

void CreateSystemRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface);
void DestroySystemRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface);
void CreateRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface);
void CreateSharedDepthbufferGLES(QuarnDisplaySurfaceGLES* surface);
void DestroySharedDepthbufferGLES(QuarnDisplaySurfaceGLES* surface);
void CreateEngineRenderBuffersGLES(QuarnDisplaySurfaceGLES* surface);
void DestroyEngineRenderBuffersGLES(QuarnDisplaySurfaceGLES* surface);
void PreparePresentGLES(QuarnDisplaySurfaceGLES* surface);
void PresentGLES(QuarnDisplaySurfaceGLES* surface);
void StartFrameRenderingGLES(QuarnDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(QuarnDisplaySurfaceGLES* surface);
