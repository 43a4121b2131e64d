// The order of what a camera render tells scripts, callbacks and command
// buffers, and which of it a replacement-shader render leaves out.
#include "BehaviourTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/GlobalCallbacks.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/engine/EngineClasses.h"
#include "tests/render/camera/TargetDevice.h"
#include <cstring>

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace camerasequence
{
struct Script : QE::MonoBehaviour
{
    void OnPreCull() { Record("OnPreCull"); }
    void OnPreRender() { Record("OnPreRender"); }
    void OnPostRender() { Record("OnPostRender"); }
    void OnRenderObject() { Record("OnRenderObject"); }
};
MRT_CLASS(Script, QE::MonoBehaviour, "Game.dll", "CameraSequenceTests", "Script")
{
    c.Method<&Script::OnPreCull>("OnPreCull");
    c.Method<&Script::OnPreRender>("OnPreRender");
    c.Method<&Script::OnPostRender>("OnPostRender");
    c.Method<&Script::OnRenderObject>("OnRenderObject");
}

// Subscribers of the managed camera events.
struct Listener : mrt::Object
{
    static void PreCull(QE::Camera*) { Record("FireOnPreCull"); }
    static void PreRender(QE::Camera*) { Record("FireOnPreRender"); }
    static void PostRender(QE::Camera*) { Record("FireOnPostRender"); }
};
MRT_CLASS(Listener, mrt::Object, "Game.dll", "CameraSequenceTests", "Listener")
{
    c.Method<&Listener::PreCull>("PreCull");
    c.Method<&Listener::PreRender>("PreRender");
    c.Method<&Listener::PostRender>("PostRender");
}

QE::CameraCallback* Bind(const char* name)
{
    const mrt::MethodInfo* m = mrt::ClassFindMethod(mrt::GetClass<Listener>(), name, -1, 0);
    return static_cast<QE::CameraCallback*>(mrt::DelegateNew(mrt::GetClass<QE::CameraCallback>(), nullptr, m));
}

// Command-buffer clears name their camera event in the red channel (event
// + 10); the device records them.
class EventDevice : public TargetDevice
{
public:
    void Clear(uint32_t mask, const ColorRGBAf& color, float depth, int stencil) override
    {
        if (color.r >= 10.0f)
            Record("event " + std::to_string(int(color.r) - 10));
        TargetDevice::Clear(mask, color, depth, stencil);
    }
};

void BeforeRender(void*, float, float, float) { Record("before-render"); }

// A buffer with one clear command (kind 7: colour, flags, depth, stencil).
RenderingCommandBuffer* EventBuffer(int event)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    const float values[7] = {float(event + 10), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    uint8_t bytes[4 + sizeof(values)];
    const int32_t kind = 7, flags = 1, stencil = 0;
    std::memcpy(bytes, &kind, 4);
    std::memcpy(bytes + 4, values, sizeof(values));
    std::memcpy(bytes + 20, &flags, 4);
    std::memcpy(bytes + 28, &stencil, 4);
    buffer->GetCommands().insert(buffer->GetCommands().end(), bytes, bytes + sizeof(bytes));
    return buffer;
}
} // namespace camerasequence

namespace
{
using namespace camerasequence;
using Events = std::vector<std::string>;

class CameraSequenceTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        CreateRenderManager();
        CreateRenderBufferManager();
        CreateJobScheduler(0);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
        *QE::GetCameraStatics() = QE::CameraStatics{};
        QE::GetCameraStatics()->onPreCull = Bind("PreCull");
        QE::GetCameraStatics()->onPreRender = Bind("PreRender");
        QE::GetCameraStatics()->onPostRender = Bind("PostRender");
        GlobalCallbacks::Get().beforeCameraRender.Register(&BeforeRender);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&BeforeRender);
        *QE::GetCameraStatics() = QE::CameraStatics{};
        if (m_CameraObject != nullptr)
            DestroyNow(*m_CameraObject);
        DestroyJobScheduler();
        DestroyRenderBufferManager();
        BehaviourTest::TearDown();
        DestroyRenderManager();
    }
    Camera& MakeCamera()
    {
        m_CameraObject = &NewGameObject("cam");
        Camera* camera = static_cast<Camera*>(AddComponentByName(*m_CameraObject, "Camera", nullptr));
        AddScript(*m_CameraObject, mrt::GetClass<Script>());
        for (int event : {0, 1, 2, 3, 20})
            camera->GetCommandBuffers().GetList(event).push_back(EventBuffer(event));
        TakeEvents();
        return *camera;
    }

    ScopedTargetDevice m_Device{new EventDevice()};
    Quarn::GameObject* m_CameraObject = nullptr;
};

// One frame of the camera: the pre-cull message and event, the
// before-render callbacks, the pre-render message and event, the depth
// texture's events (the depth-and-normals texture needs its shader, absent
// here, and is skipped), the post-render message and event, "OnRenderObject"
// and event 20.
TEST_F(CameraSequenceTest, ScriptsCallbacksAndEventsInOrder)
{
    Camera& camera = MakeCamera();
    camera.SetDepthTextureMode(3);
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(TakeEvents(), (Events{"OnPreCull", "FireOnPreCull", "before-render", "OnPreRender", "FireOnPreRender",
                                    "event 0", "event 1", "OnPostRender", "FireOnPostRender", "OnRenderObject",
                                    "event 20"}));
    // Without depth textures asked for, their events do not run.
    camera.SetDepthTextureMode(0);
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(TakeEvents(), (Events{"OnPreCull", "FireOnPreCull", "before-render", "OnPreRender", "FireOnPreRender",
                                    "OnPostRender", "FireOnPostRender", "OnRenderObject", "event 20"}));
}

// A standalone render with a replacement shader runs no script callback and
// no "OnRenderObject"; a normal render of a camera carrying its own
// replacement shader still sends the messages but runs no "OnRenderObject".
TEST_F(CameraSequenceTest, ReplacementShaderRendersLeaveScriptsOut)
{
    Camera& camera = MakeCamera();
    Shader* replacement = Produce<Shader>();
    camera.StandaloneRender(0, replacement, "RenderType");
    EXPECT_EQ(TakeEvents(), (Events{"OnPreCull", "FireOnPreCull", "before-render", "event 20"}));

    camera.SetReplacementShader(PPtr<Shader>(replacement), "");
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(TakeEvents(), (Events{"OnPreCull", "FireOnPreCull", "before-render", "OnPreRender", "FireOnPreRender",
                                    "OnPostRender", "FireOnPostRender", "event 20"}));
    camera.ResetReplacementShader();
}
} // namespace
