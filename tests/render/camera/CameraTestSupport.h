#pragma once
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "tests/support/LogCapture.h"
#include <string>
#include <vector>

// Runs the class initialisers the cameras need (messages, game objects) and
// creates the render manager; DestroyRenderManager undoes the latter.
inline void StartCameraClasses()
{
    CreateMessageDispatchTable();
    RunClassInitializers();
    BuildMessageDispatchTables();
    RunClassPostInitializers();
    Quarn::GameObject::InitializeClass();
    CreateRenderManager();
}

// Describes a produced render texture (size and depth format) and runs its
// after-load step.
inline RenderTexture* DescribeRenderTexture(RenderTexture* texture, int width, int height,
                                            int depthFormat = RenderTexture::kDepth24)
{
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetDepthFormat(depthFormat);
    texture->AfterLoad(0);
    return texture;
}

// The messages reported since the last call, in order.
inline std::vector<std::string> TakeMessages(LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Report& report : log.reports)
        messages.push_back(report.message);
    log.reports.clear();
    return messages;
}
