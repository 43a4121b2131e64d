#pragma once

struct QuarnDisplaySurfaceMTL;

// The Metal half of the display surfaces: the layer's configuration, the
// off-screen, multisampled, depth and stencil textures, the engine surfaces
// over them, the drawable of each frame and the end-of-frame work.

// Once graphics are up: multisampling counts for the re-creation rule.
void InitRenderingMTL();
bool IsMultisamplingSupportedMTL();
// Tests: back to the state before InitRenderingMTL.
void ResetRenderingMTLForTests();

void CreateSystemRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* surface);
void DestroySystemRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* surface);
void CreateRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* surface);
void DestroyRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* surface);
void CreateSharedDepthbufferMTL(QuarnDisplaySurfaceMTL* surface);
void DestroySharedDepthbufferMTL(QuarnDisplaySurfaceMTL* surface);
void CreateEngineRenderBuffersMTL(QuarnDisplaySurfaceMTL* surface);
void DestroyEngineRenderBuffersMTL(QuarnDisplaySurfaceMTL* surface);
void StartFrameRenderingMTL(QuarnDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(QuarnDisplaySurfaceMTL* surface);
void PreparePresentMTL(QuarnDisplaySurfaceMTL* surface);
void PresentMTL(QuarnDisplaySurfaceMTL* surface);
