#pragma once

struct BlitShaderGLES;
struct QuarnFrameStats;
namespace ios { class GLContext; }

// The OpenGL ES device's hooks into the shell: its contexts, presentation and
// the blit program the shell keeps for it. Main thread only.

// Called by the device's initialisation: the master context is the one made
// at the rendering-API choice; the main display's rendering is set up, its
// context made current, the render manager's window rectangle set to the
// rendering size and the blitter record cleared. False when there is no
// master context.
bool InitGLESPlatform();
// Always true: the context is never lost on this platform.
bool IsGLESStateValid();
// Sets lost to false and returns true.
bool RecoverGLESState(bool* lost);
// Makes the main context current (looking it up first when not yet known); true.
bool AcquireGLESContext();
// No context is current on the calling thread afterwards.
void ReleaseGLESContext();
// The platform's current context; the device's state cache records it as
// the context it belongs to.
ios::GLContext* GetCurrentGLESContext();
ios::GLContext* GetMasterGLESContext();
// The frame statistics handed to the present callback: the player loop's
// frame timing (seven spans, then the fixed-step count in the first int32),
// then the graphics device's draw statistics when there is a device.
void FillGLESFrameStats(QuarnFrameStats& stats);
// Hands the frame statistics to the present callback, which presents the displays.
void PresentGLESFrame();
// The blit program, built on first use through the OpenGL ES device.
BlitShaderGLES* GetGLESBlitter();
// Deletes the blit program; called by the device's destructor.
void ReleaseGLESBlitter();
