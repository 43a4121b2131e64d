/*
 * Runs the game one frame at a time and ends the process once a quit has been requested.
 * QuarnPlayerLoopStep calls PlayerLoop, saves changed preferences, then looks at the quit flag.
 * PlayerLoop takes the frame through a fixed sequence of managers and numbered callback slots; an
 * empty slot or a null manager pointer is skipped. Drawing and presenting are separate steps
 * joined by two flags, so a drawn frame can wait for the start of the next loop. The timed steps
 * add to one shared record, which each present clears.
 */
#include "shell/player/PlayerLoop.h"
#include "playerservices/ModuleInterfaces.h"
#include "playerservices/TargetFrameRate.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "core/utility/PlayerPrefs.h"
#include "files/BuildSettings.h"
#include "files/PreloadManager.h"
#include "files/WebStreamDecompressor.h"
#include "gfx/device/GfxDevice.h"
#include "gui/GUIEventQueue.h"
#include "gui/GUIManager.h"
#include "net/GameCenter.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/Renderer.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "render/shaders/Shader.h"
#include "render/textures/SubstanceSystem.h"
#include "scene/Behaviour.h"
#include "scene/DelayedCallManager.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "input/InputManager.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "shell/player/SendMessageQueue.h"
#include <cmath>
#include <cstdlib>

namespace
{
bool g_InPlayerLoop = false;
bool g_FrameRendered = false;
bool g_PresentedOnce = false;

// Without a device nothing is presented; frames are counted as presented
// right after drawing, as the OpenGL ES and Metal devices do.
const int kPresentAfterDrawing = 1;
PlayerQuitCleanup g_QuitCleanup = nullptr;
FrameTimingRecord g_FrameTiming;

// Adds the ticks from its construction to its end to one span of the frame.
class TimedSpan
{
public:
    // Binds to the span inside the shared record, so the destructor adds to it in place. Several
    // timers on one span in a frame sum up, as the delayed calls do.
    explicit TimedSpan(FrameTimingSpan span) : m_Span(g_FrameTiming.spans[span]), m_Start(GetAbsoluteTimeTicks()) {}
    ~TimedSpan() { m_Span += GetAbsoluteTimeTicks() - m_Start; }
    TimedSpan(const TimedSpan&) = delete;
    TimedSpan& operator=(const TimedSpan&) = delete;

private:
    uint64_t& m_Span;
    uint64_t m_Start;
};

// The slot number indexes the table without a range check, so callers must pass a slot that
// exists.
void CallSlot(int slot)
{
    if (PlayerLoopCallback callback = GetPlayerLoopCallbacks().slots[slot])
        callback();
}

void RunDelayedCalls(int mask)
{
    // The table holds plain object pointers and the cast is unchecked: this slot must hold a
    // DelayedCallManager or nothing.
    if (DelayedCallManager* manager = static_cast<DelayedCallManager*>(GetManagerPtrFromTable(kDelayedCallManagerSlot)))
    {
        TimedSpan timed(kFrameTimingDelayedCalls);
        manager->Update(mask);
    }
}

// Unlike DeviceReadyForFrame, this is false without a device and attempts no recovery. It guards
// single steps that need a working device.
bool DeviceIsValid()
{
    return IsGfxDevice() && GetGfxDevice().IsValidState();
}

// The device is valid, or its recovery succeeded. Without a device nothing
// renders, but the frame runs.
bool DeviceReadyForFrame()
{
    if (!IsGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    return device.IsValidState() || device.HandleInvalidState();
}

void UpdateMouseInsideWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManagerPtr();
    if (screen == nullptr || input == nullptr)
        return;
    const float x = input->GetMousePositionX(), y = input->GetMousePositionY();
    // Both edges count as inside: with a width of 100, x = 0 and x = 100 are in, and x = 100.5 is
    // out.
    screen->SetMouseInsideWindow(x >= 0.0f && x <= float(screen->GetWidth()) && y >= 0.0f &&
                                 y <= float(screen->GetHeight()));
}

// The managed mouse-event dispatch, when the build uses mouse events and the
// engine assembly has the method.
void SendMouseEvents()
{
    BuildSettings* build = GetBuildSettingsPtr();
    MonoManager* scripting = GetScriptingManagerPtr();
    if (build == nullptr || !build->usesOnMouseEvents || scripting == nullptr)
        return;
    ScriptingMethodPtr method = scripting->GetCommonClasses().doSendMouseEvents;
    if (!method)
        return;
    GUIManager* gui = GetGUIManagerPtr();
    ScriptingInvocation invocation(method);
    // The arguments are positional, so their order must match the managed method. Without a GUI
    // manager the mouse counts as not used.
    invocation.arguments.AddInt(gui != nullptr && gui->mouseUsed ? 1 : 0);
    invocation.arguments.AddInt(1);
    invocation.Invoke();
}

// The networking library's per-frame static update, when it is loaded.
void NetworkIdentityStaticUpdate()
{
    MonoManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    ScriptingMethodPtr method = scripting->GetCommonClasses().networkIdentityStaticUpdate;
    if (!method)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.Invoke();
}

void RepaintGUI()
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->Repaint();
}

template<class Manager>
void UpdateBehaviours(Manager* manager)
{
    if (manager != nullptr)
        manager->Update();
}
}  // namespace

int GetDevicePresentMode()
{
    // The conditional binds last: no device, or a device that is ready, gives 1; a device that is
    // not ready gives 0.
    return !IsGfxDevice() || GetGfxDevice().IsDeviceReady() ? kPresentAfterDrawing : 0;
}

bool IsFrameRendered()
{
    return g_FrameRendered;
}

bool WasFramePresentedOnce()
{
    return g_PresentedOnce;
}

// With a count of 2 at 120 Hz the rate is 60. With a count of 1 and an unknown refresh rate of 0
// it is 60 as well. With a count of 0 and a target of 0 it becomes 1000, so the result is above 0
// and at most 1000.
float ComputeFrameTimeRate(int vsyncCount, int refreshRate, int targetFrameRate)
{
    float rate;
    if (vsyncCount >= 1)
        rate = float(refreshRate > 0 ? refreshRate : 60) / float(vsyncCount);
    else
        rate = float(targetFrameRate);
    if (rate <= 0.0f || rate > 1000.0f)
        rate = 1000.0f;
    return rate;
}

void UpdateFrameTime()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const int vsyncCount = quality != nullptr ? quality->GetCurrentVSyncCount() : 0;
    ScreenManager* screen = GetScreenManagerPtr();
    const int refreshRate = screen != nullptr ? screen->QueryCurrentResolution().refreshRate : 0;
    const float rate = ComputeFrameTimeRate(vsyncCount, refreshRate, GetTargetFrameRate());
    TimeManager& time = GetTimeManager();
    // The rate is cut to a whole number: 75 Hz with a count of 2 is 37.5 and passes 37. Zero tells
    // the time manager that vertical sync does not set the pace.
    time.SetVSyncFrameRate(vsyncCount >= 1 ? int(rate) : 0);
    time.Update();
}

void PlayerLoop(bool batchMode, bool performRendering, PlayerLoopFrameCallback* frameCallback)
{
    // 1. Frame time, unless a module's frame-time gate says no.
    IFrameTimeGate* gate = GetIFrameTimeGate();
    if (gate == nullptr || gate->ShouldUpdateFrameTime())
        UpdateFrameTime();
    // 2.
    CallSlot(22);
    // Slot numbers name callbacks and say nothing about order; the order of the calls in this
    // function is what modules rely on.
    CallSlot(21);
    // 3. Re-entry guard.
    if (g_InPlayerLoop)
    {
        ReportError(LogModeError, __LINE__, "PlayerLoop called recursively!");
        // Leaves the flag set, because it belongs to the outer frame that is still running.
        return;
    }
    g_InPlayerLoop = true;
    CallSlot(32);
    // 4. Device check.
    if (!DeviceReadyForFrame())
    {
        ReportError(LogModeLog, __LINE__, "Skipped frame because GfxDevice is in invalid state (device lost)");
        // Each return after the guard has to clear the flag, or every later frame would be turned
        // away as recursive.
        g_InPlayerLoop = false;
        return;
    }
    // 5.
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->Update(false);
    CallSlot(29);
    // 6.
    if (!batchMode)
        UpdateMouseInsideWindow();
    // Read once for the whole frame. A device that becomes ready halfway through then cannot
    // switch the frame between presenting at the start and presenting after drawing.
    const int presentMode = GetDevicePresentMode();
    const bool playing = IsInPlayMode();
    if (presentMode == 0)
    {
        // In mode 0 this shows the frame drawn by the previous loop, before anything of the new
        // frame is timed. The statistics are reset here in mode 0 and at the end of the loop in
        // mode 1, so once a frame either way.
        if (!batchMode && g_FrameRendered)
            PresentFrame();
        if (IsGfxDevice())
            GetGfxDevice().ResetFrameStats();
    }
    // 7.
    UpdateAllWebStreamDecompressors();
    GetPreloadManager().UpdatePreloading();
    if (performRendering)
        RendererScene::ProcessPendingUpdates();
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        buffers->GarbageCollect(15);
    CallSlot(23);
    CallSlot(18);
    // 8.
    InputManager* input = GetInputManagerPtr();
    if (playing && input != nullptr)
        input->ProcessInput();
    // 9.
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
    // 10.
    TimeManager& time = GetTimeManager();
    if (std::fabs(time.GetTimeScale()) <= 1e-6f)
        CallSlot(8);
    // 11.
    DeliverPlatformEvents();
    // 12. Fixed steps.
    for (int step = 0;; ++step)
    {
        // Asks the time manager whether another fixed step is due and moves to it. With three
        // steps due the body runs three times and slot 10 once; with none due slot 10 does not run
        // at all.
        if (!time.StepFixedTime())
            break;
        ++g_FrameTiming.fixedStepCount;
        // Outside play mode the due steps are still taken and counted, but no audio, script or
        // module work runs for them.
        if (!playing)
            continue;
        if (step == 0)
            CallSlot(10);
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
        {
            TimedSpan timed(kFrameTimingFixedBehaviours);
            UpdateBehaviours(GetFixedBehaviourManagerPtr());
        }
        CallSlot(5);
        CallSlot(14);
        CallSlot(6);
        CallSlot(12);
        CallSlot(2);
        // Comes after the scripts and slots of the same step, so these delayed calls see that
        // step's results.
        RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
    }
    // 13.
    if (playing)
    {
        CallSlot(7);
        CallSlot(11);
    }
    // 14.
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->ProcessQueuedEvents();
    // 15.
    if (playing)
        SendMouseEvents();
    // 16-19.
    CallSlot(0);
    CallSlot(27);
    {
        TimedSpan timed(kFrameTimingUpdate);
        UpdateBehaviours(GetBehaviourManagerPtr());
    }
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    CallSlot(1);
    // 20.
    if (playing)
    {
        CallSlot(4);
        // Slot 14 also runs in every fixed step, so its callback must cope with several calls in
        // one frame.
        CallSlot(14);
        CallSlot(3);
        // NetworkFrameUpdate is reached through an unchecked cast: the object in this slot, and in
        // the next one, must derive from GameManager.
        if (Object* network = GetManagerPtrFromTable(kNetworkManagerSlot))
            static_cast<GameManager*>(network)->NetworkFrameUpdate();
        if (Object* master = GetManagerPtrFromTable(kMasterServerInterfaceSlot))
            static_cast<GameManager*>(master)->NetworkFrameUpdate();
        NetworkIdentityStaticUpdate();
    }
    // 21-23.
    CallSlot(24);
    {
        TimedSpan timed(kFrameTimingLateUpdate);
        UpdateBehaviours(GetLateBehaviourManagerPtr());
    }
    CallSlot(31);
    CallSlot(33);
    // Second pass with the same mask in this frame: the first follows the scripts' Update, this
    // one their LateUpdate.
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    // 24.
    if (IAudio* audio = GetIAudio())
        audio->Update();
    // 25-27.
    CallSlot(26);
    // The device is checked again before each step that needs it, since it can be lost after the
    // check at the top of the frame.
    if (performRendering && DeviceIsValid())
        CallSlot(9);
    CallSlot(25);
    // 28-29.
    {
        TimedSpan timed(kFrameTimingRenderers);
        UpdateAllRenderers();
    }
    CallSlot(28);
    // 30.
    if (frameCallback != nullptr)
        frameCallback->OnFrame();
    // 31.
    if (performRendering && DeviceIsValid())
    {
        TimedSpan timed(kFrameTimingSkinning);
        SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
    }
    // 32.
    DeliverQueuedSendMessages(GetSendMessageQueue());
    // 33.
    UpdateBehaviours(GetUpdateManagerPtr());
    // 34.
    if (frameCallback != nullptr)
        frameCallback->OnFrame();
    // 35.
    if (performRendering && DeviceIsValid())
        if (IAudio* audio = GetIAudio())
            audio->VideoTexturesAfterScripts();
    // 36.
    CallSlot(19);
    CallSlot(20);
    CallSlot(15);
    CallSlot(16);
    // 37.
    if (performRendering)
    {
        if (!batchMode)
        {
            // The span closes before the present below. Were the present inside it, the record
            // would be cleared first and this frame's drawing time would be added to the next
            // frame.
            TimedSpan timed(kFrameTimingRendering);
            RenderFrame(false);
        }
        // Runs after drawing but before EndFrame, while the device frame that RenderFrame(false)
        // opened is still open. Batch mode skips the drawing, not this step.
        PostRenderUpdate();
        if (!batchMode)
        {
            if (IsGfxDevice())
                GetGfxDevice().EndFrame();
            PresentFrameIfNeeded(presentMode);
        }
    }
    // 38.
    RendererScene::EndFrame();
    // 39.
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (screen->ApplyRequestedResolution())
        {
            // A frame still waiting to be presented is dropped, since it was drawn for the old
            // resolution. With the second flag cleared, the next drawn frame is presented at once
            // even in mode 0.
            g_FrameRendered = false;
            g_PresentedOnce = false;
        }
    // 40.
    if (input != nullptr)
        input->InputEndFrame();
    GetGUIEventQueue().EndFrame();
    Shader::ProcessPendingShaders();
    // 41.
    GetMemoryManager().FrameMaintenance(false);
    // 42.
    GameCenter::DeliverQueuedCallbacks();
    // 43.
    if (presentMode == 1 && IsGfxDevice())
        GetGfxDevice().ResetFrameStats();
    // 44.
    g_InPlayerLoop = false;
}

void QuarnPlayerLoop()
{
    QuarnPlayerLoopStep(false);
}

void SetPlayerQuitCleanup(PlayerQuitCleanup cleanup)
{
    g_QuitCleanup = cleanup;
}

void QuarnPlayerLoopStep(bool batchMode)
{
    // A batch run passes false for rendering, so it also goes without PostRenderUpdate: no
    // end-of-frame delayed calls and no slot 34.
    PlayerLoop(batchMode, !batchMode, nullptr);
    // The preferences the frame changed go to disk with it, not only at the
    // pause or the quit that a killed process never reaches.
    PlayerPrefs::SyncChanges();
    // Checked after PlayerLoop has returned, so the clean-up does not destroy managers that a
    // running frame still uses.
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->GetShouldQuit())
        return;
    // A quit requested during the frame ends the process once the frame is
    // done, after the player and the runtime have been cleaned up.
    if (g_QuitCleanup != nullptr)
        g_QuitCleanup();
    // Exit runs the static destructors and registered exit handlers, which therefore see the state
    // the clean-up left behind.
    exit(0);
}

void RenderFrame(bool presentNow)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState() && !device.HandleInvalidState())
    {
        ReportError(LogModeLog, __LINE__, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        return;
    }
    if (RenderManager* cameras = GetRenderManagerPtr())
    {
        // Off-screen cameras draw first, so their results are there for the on-screen cameras of
        // the same frame.
        cameras->RenderOffscreenCameras();
        cameras->RenderCameras(0);
    }
    // Drawing the cameras may already have opened the device frame. If not, it is opened here, so
    // that the GUI is drawn inside a frame.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    CallSlot(17);
    // The overlay pass draws the GUI without wireframe; a stereoscopic screen
    // gets it for each eye.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    RepaintGUI();
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->IsStereoscopic())
    {
        device.SetStereoTarget(1);
        RepaintGUI();
        // Returns to the first target, so later drawing does not land in the second eye.
        device.SetStereoTarget(0);
    }
    device.SetWireframe(wireframe);
    // Jobs may still be writing vertex data that this frame draws from; they have to finish before
    // the frame is ended and presented.
    device.WaitOnAllVertexWriteJobs();
    // Not reached when the device is missing or lost, so a skipped drawing does not mark a frame
    // as waiting.
    g_FrameRendered = true;
    if (presentNow)
    {
        device.EndFrame();
        PresentFrame();
    }
}

void PresentFrame()
{
    if (IsGfxDevice())
        GetGfxDevice().PresentToDisplay(nullptr);
    g_FrameRendered = false;
    // Cleared after the present, which hands the timings on; clearing first would hand on zeros.
    g_FrameTiming = FrameTimingRecord();
}

FrameTimingRecord& GetFrameTimingRecord()
{
    // Refers to the live record, not a copy: values read after a present are already zero.
    return g_FrameTiming;
}

// Traced in mode 0 after a resolution change: the first frame is presented here at once, the
// second is drawn and kept, and the third loop presents it at its start.
void PresentFrameIfNeeded(int presentMode)
{
    if (presentMode == 1)
        PresentFrame();
    else if (presentMode == 0 && !g_PresentedOnce)
        PresentFrame();
    g_PresentedOnce = true;
}

void PostRenderUpdate()
{
    RunDelayedCalls(DelayedCallManager::kEndOfFrame);
    CallSlot(34);
}

// A target of 45 stays 45, 120 becomes 60 and 0 becomes 30, so the result lies between 1 and 60.
int GetDisplayLinkFrameRate()
{
    const int target = GetTargetFrameRate();
    if (target <= 0)
        return 30;
    return target > 60 ? 60 : target;
}

// Expects a rate from 1 to 60, as GetDisplayLinkFrameRate gives. The fraction is cut: 30 gives 2,
// and 45 gives 1. A rate above 60 would give 0, and 0 would divide to infinity, which has no int
// value.
int GetDisplayLinkFrameInterval(int rate)
{
    return int(60.0 / double(rate));
}

// Takes a rate of any size: 20 gives 3, 120 gives 0.5, which is cut to 0 and raised to 1, and 0 or
// less returns before the division.
int GetFramerateChangeInterval(int rate)
{
    if (rate < 1)
        return 1;
    const int interval = int(60.0 / double(rate));
    return interval < 1 ? 1 : interval;
}
