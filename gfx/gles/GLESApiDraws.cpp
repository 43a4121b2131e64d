#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GLESApiInternal.h"
#include "gfx/device/GraphicsCaps.h"
#include <algorithm>

// The OpenGL ES call layer's draws and clears.

// ---------------------------------------------------------------------------
// Draws

// While no pixel is filled, an OpenGL ES 2 context (which has no rasteriser
// discard) is sent no draw and no clear: none of their pixels would be kept.
bool GLESApi::DrawsAreSkipped() const { return m_DiscardsPixels && GetLevel() == kGfxLevelES2; }

void GLESApi::DrawArrays(int topology, int first, int count, int instances)
{
    if (DrawsAreSkipped())
        return;
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLESEnums::Topology(topology);
    if (GetGraphicsCaps().hasInstancing && instances > 1 && gl.glDrawArraysInstanced != nullptr)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLESApi::DrawElements(int topology, size_t byteOffset, int count, int baseVertex, int instances)
{
    if (DrawsAreSkipped())
        return;
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLESEnums::Topology(topology);
    const void* indices = reinterpret_cast<const void*>(uintptr_t(byteOffset));
    if (GetGraphicsCaps().hasInstancing)
    {
        if (GLESApiInternal::Caps().hasDrawBaseVertex && baseVertex != 0 && gl.glDrawElementsInstancedBaseVertex != nullptr)
        {
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, std::max(instances, 1), baseVertex);
            return;
        }
        if (instances > 1 && gl.glDrawElementsInstanced != nullptr)
        {
            gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
            return;
        }
    }
    gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void GLESApi::DrawTransformFeedback(int topology, int count)
{
    const GLenum mode = GLESEnums::Topology(topology);
    gl.glBeginTransformFeedback(mode);
    gl.glDrawArrays(mode, 0, count);
    gl.glEndTransformFeedback();
}

void GLESApi::DrawArraysIndirect(int topology, size_t byteOffset)
{
    if (gl.glDrawArraysIndirect == nullptr)
        return;
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLESEnums::Topology(topology);
    gl.glDrawArraysIndirect(mode, reinterpret_cast<const void*>(uintptr_t(byteOffset)));
}

void GLESApi::Clear(uint32_t mask, const float color[4], int stencil, float depth)
{
    if (DrawsAreSkipped())
        return;
    if ((mask & GL_COLOR_BUFFER_BIT) != 0)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0)
        gl.glClearDepthf(depth);
    if ((mask & GL_STENCIL_BUFFER_BIT) != 0)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
}

