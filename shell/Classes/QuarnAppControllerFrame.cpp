#include "shell/Classes/QuarnAppControllerFrame.h"
#include "platform/ios/RunLoop.h"
#include "shell/Classes/Sensors.h"
#include "shell/input/TouchInput.h"
#include "shell/player/PlayerLoop.h"
#include "shell/player/PlayerPause.h"
#include <memory>

namespace
{
std::unique_ptr<ios::DisplayLink> g_DisplayLink;
ios::RunLoop* g_Loop = nullptr;
}  // namespace

void NotifyFramerateChange(int rate)
{
    if (g_DisplayLink != nullptr)
        g_DisplayLink->SetFrameInterval(GetFramerateChangeInterval(rate));
}

void CreateDisplayLink(ios::RunLoop& loop)
{
    g_Loop = &loop;
    g_DisplayLink.reset(new ios::DisplayLink(loop, RepaintDisplayLink));
    g_DisplayLink->SetFrameInterval(GetDisplayLinkFrameInterval(GetDisplayLinkFrameRate()));
    SetFramerateChangeCallback(NotifyFramerateChange);
    g_DisplayLink->Start();
}

void DestroyDisplayLink()
{
    SetFramerateChangeCallback(nullptr);
    g_DisplayLink.reset();
    g_Loop = nullptr;
}

ios::DisplayLink* GetDisplayLink()
{
    return g_DisplayLink.get();
}

void RepaintDisplayLink()
{
    if (g_DisplayLink == nullptr || g_Loop == nullptr)
        return;
    g_DisplayLink->SetPaused(true);
    g_Loop->Post([] {
        Repaint();
        if (g_DisplayLink != nullptr)
            g_DisplayLink->SetPaused(false);
    });
}

void Repaint()
{
    if (GetPlayerPause() == kPlayerRunning)
        RenderOneFrame();
}

void QuarnProcessInput()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    PollMotionSensors();
    UpdateTouchFrame();
}

void RenderOneFrame()
{
    QuarnProcessInput();
    QuarnPlayerLoop();
}
