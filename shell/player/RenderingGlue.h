#pragma once
#include "gfx/gles/RenderSurfaceGLES.h"
#include <cstdint>

// Engine functions the shell calls to build and use the engine's render
// surfaces over its own OpenGL ES objects. They reach the OpenGL ES device
// through the real device.

// Whether the engine's GL context reports the extension (false without an
// OpenGL ES device).
bool HasGLESExtension(const char* name);
// The entry point of an extension the caller has found advertised; null otherwise.
void* GetGLESExtensionEntryPoint(const char* name);
// Binds a framebuffer for drawing (index 0) or reading (1) through the
// device's GL state cache, so that the cache stays right.
void BindFramebufferGLES(int index, uint32_t framebuffer);
// Deletes a framebuffer, unbinding it in the cache first.
void DeleteFramebufferGLES(uint32_t framebuffer);
// Reports a framebuffer that is not complete; true when it is complete.
bool CheckFramebufferGLES(uint32_t framebuffer);

// Creates, or updates in place, an engine surface over a GL renderbuffer or
// (texture not 0) a GL texture the shell owns. Null surface: a new one.
RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture, uint32_t renderbuffer,
                                           uint32_t format, const RenderSurfaceDescription& description);
// A surface without storage of the description's size.
RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDescription& description);
// Frees a surface made by the two functions above (the device forgets the
// framebuffers it kept for it; the shell's GL objects stay).
void DestroyRenderSurface(RenderSurfaceBase* surface);
// Records the GL framebuffer that serves the colour and depth pair.
void SetRenderBuffersFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// The device adopts the pair as its back buffer and binds it; the screen
// takes the colour surface's size.
void QuarnSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Start of a frame: OpenGL ES adopts the pair as back buffer and binds it,
// then the displays start their frame.
void QuarnStartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws the colour surface (over a GL texture) into the system pair's
// framebuffer, stretched to its size. Errors are reported and nothing is drawn.
void BlitToSystemBuffers(RenderSurfaceBase* color, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);

// --- Metal: engine surfaces over the shell's Metal textures ---
namespace mtl { class Texture; }
// A colour surface over a texture (with the texture its samples resolve
// into, or null); updated in place when surface is not null.
RenderSurfaceBase* CreateColorRenderSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* texture, mtl::Texture* resolve,
                                               const RenderSurfaceDescription& description);
RenderSurfaceBase* CreateDepthRenderSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* depth, mtl::Texture* stencil,
                                               const RenderSurfaceDescription& description);
// Makes the pair the active render target of the Metal device.
void SetActiveRenderBuffersMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth);
