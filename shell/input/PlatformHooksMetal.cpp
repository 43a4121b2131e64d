#include "shell/input/PlatformHooksMetal.h"
#include "platform/ios/Device.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/input/PlatformHooksGLES.h"

void GetMetalMainDisplaySize(int* width, int* height)
{
    GetDisplaySystemSize(ios::Screen::Main(), width, height);
}

void PresentMetalFrame()
{
    // The same statistics record as the OpenGL ES device hands over.
    QuarnFrameStats stats;
    FillGLESFrameStats(stats);
    NotifyPresent(stats);
}
