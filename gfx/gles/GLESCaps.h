#pragma once
#include <string>

class GLESApi;
struct GraphicsCaps;

// Capability detection of the OpenGL ES device: what the context can do,
// from its version, renderer and vendor strings, its extensions and its
// limits, written into the process-wide capability record and its OpenGL ES
// tail. Runs every time a context is set up (GLESApi::Init).
namespace GLESCaps
{
void Detect(GLESApi& api, GraphicsCaps& caps, int level);
// The texture and render-texture format tables, partly by building tiny
// framebuffers. Runs after the translation tables are filled.
void DetectTextureFormats(GLESApi& api, GraphicsCaps& caps);

// The parts of a GL version string: OpenGL ES major version (0 when the text
// does not begin "OpenGL ES"), the driver version (the fourth word of such a
// text, else "n/a") and the full version text (prefixed "OpenGL " when it
// does not begin with "OpenGL").
struct VersionText
{
    int esMajorVersion = 0;
    std::string driverVersion = "n/a";
    std::string fullVersion;
};
VersionText ParseVersionString(const char* version);
}

// 50 for levels 3-5 and 12-15, 40 for levels 2 and 7-11, 30 otherwise.
int GetShaderCapabilityLevel(int level);
// Whether a 16 x 16 texture of the render-texture format can be rendered to.
bool CanRenderToFormat(GLESApi& api, int renderTextureFormat);
bool HasTextureStorage(const GLESApi& api);
bool HasDepthStencilTextures(const GLESApi& api, const GraphicsCaps& caps);
