#include "gfx/metal/PlatformHooksMetal.h"
#include "platform/ios/Device.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "gfx/gles/PlatformHooksGLES.h"

void GetMetalMainDisplaySize(int* width, int* height)
{
    // The screen's size in pixels. Preparing the display initialises its
    // rendering; its surface takes its sizes only at the first re-creation,
    // which comes after the device exists, so they cannot answer yet.
    PrepareDisplayForRendering(ios::Screen::Main());
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    *width = main != nullptr ? int(main->screenWidth()) : 0;
    *height = main != nullptr ? int(main->screenHeight()) : 0;
}

void PresentMetalFrame()
{
    // The same statistics record as the OpenGL ES device hands over.
    QuarnFrameStats stats;
    FillGLESFrameStats(stats);
    NotifyPresent(stats);
}
