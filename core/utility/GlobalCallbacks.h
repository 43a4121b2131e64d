#pragma once
#include <cstddef>

// A fixed list of 24 function slots through which modules hook one engine
// event. Register stores into the first empty slot (a full list drops the
// function silently); Unregister clears every slot that holds the function;
// Invoke calls the non-empty slots in slot order. Used on the main thread only.
template<class Function>
class CallbackArray
{
public:
    static constexpr int kSlotCount = 24;

    bool Register(Function function)
    {
        for (Function& slot : m_Slots)
        {
            if (slot == nullptr)
            {
                slot = function;
                return true;
            }
        }
        return false;
    }

    void Unregister(Function function)
    {
        for (Function& slot : m_Slots)
            if (slot == function)
                slot = nullptr;
    }

    template<class... Args>
    void Invoke(Args... args) const
    {
        for (Function slot : m_Slots)
            if (slot != nullptr)
                slot(args...);
    }

    Function GetSlot(int index) const { return m_Slots[index]; }

private:
    Function m_Slots[kSlotCount] = {};
};

typedef void (*GlobalCallback)();
// Lists 3 and 4: (previous scene data, after-load queue, flag).
typedef void (*SceneLoadCallback)(const void* previousSceneData, void* afterLoadQueue, int flag);
// List 18: (render context, three floats).
typedef void (*CameraRenderCallback)(void* renderContext, float a, float b, float c);
// List 19: (render context).
typedef void (*CameraSetupCallback)(void* renderContext);
// List 20: (culling parameters, culling results).
typedef void (*CullingCallback)(const void* cullingParameters, void* cullingResults);

// The process-wide table of callback lists, one per engine event, zero at
// load. The comment before each list gives its index and when it is raised.
struct GlobalCallbacks
{
    // 0: level loading, after the objects of the previous scene were destroyed.
    CallbackArray<GlobalCallback> didUnloadScene;
    // 1: not raised; managed classes become invalid.
    CallbackArray<GlobalCallback> scriptClassesInvalidated;
    // 2: unloading of unused assets, after the unload and before its time report.
    CallbackArray<GlobalCallback> didUnloadUnusedAssets;
    // 3: level loading, before the loaded objects receive their after-load call.
    CallbackArray<SceneLoadCallback> beforeAwakeLoadedObjects;
    // 4: level loading, after that after-load call.
    CallbackArray<SceneLoadCallback> afterAwakeLoadedObjects;
    // 5: scene-change clean-up, before the once-only report set is cleared.
    CallbackArray<GlobalCallback> sceneChangeCleanup;
    // 6: not raised.
    CallbackArray<GlobalCallback> unused6;
    // 7: start-up without graphics, after the global managers are loaded.
    CallbackArray<GlobalCallback> initializedEngineNoGraphics;
    // 8: graphics-device creation, before the device is made.
    CallbackArray<GlobalCallback> beforeGfxDeviceCreation;
    // 9: graphics initialisation.
    CallbackArray<GlobalCallback> initializedEngineGraphics;
    // 10-13: not raised.
    CallbackArray<GlobalCallback> unused10;
    CallbackArray<GlobalCallback> unused11;
    CallbackArray<GlobalCallback> unused12;
    CallbackArray<GlobalCallback> unused13;
    // 14: player shutdown, before the engine clean-up.
    CallbackArray<GlobalCallback> playerShutdown;
    // 15: not raised.
    CallbackArray<GlobalCallback> unused15;
    // 16: not raised (global illumination registers here).
    CallbackArray<GlobalCallback> globalIlluminationList16;
    // 17: not raised; leaving play mode.
    CallbackArray<GlobalCallback> exitPlayMode;
    // 18: a camera starting to render (every camera render), with the
    // camera and three zero floats.
    CallbackArray<CameraRenderCallback> beforeCameraRender;
    // 19: camera rendering set-up of a camera rendered outside the frame's
    // camera loop (a standalone render), with the camera.
    CallbackArray<CameraSetupCallback> cameraRenderSetup;
    // 20: after culling and after shadow-caster culling.
    CallbackArray<CullingCallback> afterCulling;

    static constexpr int kListCount = 21;

    static GlobalCallbacks& Get();
};
static_assert(sizeof(GlobalCallbacks) == GlobalCallbacks::kListCount * CallbackArray<GlobalCallback>::kSlotCount * sizeof(void*),
              "21 lists of 24 function pointers");
