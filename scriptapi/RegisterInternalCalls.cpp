#include "scriptapi/RegisterInternalCalls.h"
#include "platform/runtime/MrtFinalizers.h"
#include "scriptapi/animation/AnimationBindings.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/app/Profiler.h"
#include "scriptapi/social/GameCenterPlatform.h"
#include "scriptapi/app/StackTraceUtility.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/app/Resources.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scriptapi/core/ValueHolderAttribute.h"
#include "scriptapi/device/DeviceBindings.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/events/ApiObjectStack.h"
#include "scriptapi/events/ScriptEvent.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIClip.h"
#include "scriptapi/gui/GUILayer.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "scriptapi/gui/SendMouseEvents.h"
#include "scriptapi/gui/TouchScreenKeyboard.h"
#include "scriptapi/math/AnimationCurve.h"
#include "scriptapi/math/Gradient.h"
#include "scriptapi/math/Hash128.h"
#include "scriptapi/math/MathBindings.h"
#include "scriptapi/particles/ParticleBindings.h"
#include "scriptapi/physics/PhysicsBindings.h"
#include "scriptapi/math/SphericalHarmonicsL2.h"
#include "scriptapi/json/SimpleJson.h"
#include "scriptapi/net/NetworkClasses.h"
#include "scriptapi/net/WWW.h"
#include "scriptapi/analytics/CloudService.h"
#include "scriptapi/text/FontBindings.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "scriptapi/text/TextGeneratorBindings.h"

void RegisterAllInternalCalls()
{
    QuarnEngine::LinkEngineClasses();
    QuarnEngine::LinkValueHolderAttribute();
    RegisterCameraInternalCalls();
    QuarnEngine::LinkFontClass();
    QuarnEngine::LinkScriptEventClasses();
    QuarnEngine::LinkApiObjectStackClasses();
    RegisterMathInternalCalls();
    RegisterCoreInternalCalls();
    RegisterMonoBehaviourInternalCalls();
    QuarnEngine::LinkStackTraceUtility();
    RegisterDebugInternalCalls();
    RegisterProfilerInternalCalls();
    RegisterGameCenterInternalCalls();
    RegisterUnhandledExceptionInternalCalls();
    RegisterDeviceApiInternalCalls();
    RegisterAnimationCurveInternalCalls();
    RegisterAnimationInternalCalls();
    RegisterGradientInternalCalls();
    RegisterRectOffsetInternalCalls();
    RegisterGUIStyleInternalCalls();
    RegisterGUILayerInternalCalls();
    RegisterTouchScreenKeyboardInternalCalls();
    RegisterEventInternalCalls();
    RegisterGUIClipInternalCalls();
    RegisterGUIInternalCalls();
    RegisterGUIUtilityInternalCalls();
    QuarnEngine::LinkGUILayoutClasses();
    QuarnEngine::LinkSendMouseEventsClasses();
    RegisterApplicationInternalCalls();
    RegisterAsyncOperationInternalCalls();
    RegisterParticleInternalCalls();
    RegisterPhysicsInternalCalls();
    RegisterResourcesInternalCalls();
    RegisterRenderingInternalCalls();
    RegisterMeshInternalCalls();
    RegisterSphericalHarmonicsInternalCalls();
    RegisterHash128InternalCalls();
    RegisterWWWInternalCalls();
    RegisterNetworkInternalCalls();
    RegisterCloudServiceInternalCalls();
    QuarnEngine::LinkSimpleJsonClasses();
    RegisterAudioInternalCalls();
    RegisterTextMeshInternalCalls();
    RegisterFontInternalCalls();
    RegisterTextGeneratorInternalCalls();
}

namespace
{
// The static fields of the class T, without running its class constructor.
template<class Statics, class T>
Statics* StaticFieldsAsTheyAre()
{
    return static_cast<Statics*>(mrt::GetClass<T>()->staticFields);
}
} // namespace

void ReleaseInternalCallStatics()
{
    // Nothing to release when the runtime never started (a start-up that was
    // cancelled before it).
    if (!mrt::IsInitialized())
        return;
    QuarnEngine::Event::ReleaseMasterEvent();
    // The styles that statics make on first use: made again when next needed,
    // not left pointing at wrappers whose engine values are freed below. The
    // fields are cleared as they are: running a class constructor here would
    // make new styles.
    using namespace QuarnEngine;
    StaticFieldsAsTheyAre<GUIStyleStatics, GUIStyle>()->s_None = nullptr;
    StaticFieldsAsTheyAre<GUISkinStatics, GUISkin>()->ms_Error = nullptr;
    StaticFieldsAsTheyAre<GUILayoutUtilityStatics, GUILayoutUtility>()->s_SpaceStyle = nullptr;
    // Every wrapper still alive, reachable or not, frees the engine value it
    // owns: the collector alone leaves the reachable ones for ever.
    mrt::RunAllFinalizers();
}
