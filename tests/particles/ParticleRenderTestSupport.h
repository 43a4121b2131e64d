#pragma once
// Particle renderers on game objects drawn into the recording device's
// dynamic vertex buffer: a render manager with a 200 × 100 window, a current
// perspective camera at the origin looking down -z whose viewport is 20
// units wide at its far distance of 100, an identity view matrix on the
// device, and a time manager on a virtual clock.
#include "tests/render/RenderTestSupport.h"
#include "gfx/device/ChannelAssigns.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/Renderer.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <cmath>
#include <cstring>
#include <vector>

namespace particletest
{
class ParticleRenderTest : public rendertest::RenderComponentTest
{
protected:
    void SetUp() override
    {
        RenderComponentTest::SetUp();
        s_Now = 100.0;
        TimeManager::SetRealtimeClock(&Now);
        InitManagerClassIDs();
        ClearManagerTable();
        m_Device = RecordingGfxDevice::Create();
        SetGfxDevice(m_Device);
        CreateRenderManager();
        GetRenderManager().SetWindowRect(Rectf{0, 0, 200, 100});
        m_Time = Make<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, m_Time);
        m_Time->Update();
        // The first frames do not follow the clock; later ones do.
        s_Now += 0.25;
        m_Time->Update();
        m_Calls = Make<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        Quarn::GameObject& cameraObject = MakeObject("Camera");
        m_Camera = static_cast<Camera*>(cameraObject.QueryComponentByClass(ClassID::Camera));
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        // Width at distance d: 2 d tan(fov / 2) × aspect 2 = 20 at d = 100.
        m_Camera->SetFov(2.0f * std::atan(0.05f) * 57.29578f);
        GetRenderManager().SetCurrentCamera(m_Camera);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetViewMatrix(identity);
        for (int channel : {0, 1, 2, 3, 7})
            m_Channels.Bind(channel, channel);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < m_GameObjects.size(); ++i)
            if (FindObjectInInstanceIDMap(m_GameObjectIDs[i]) != nullptr)
                DestroyObjectWithChecks(m_GameObjects[i], true);
        ClearManagerTable();
        RenderComponentTest::TearDown();
        DestroyRenderManager();
        SetGfxDevice(nullptr);
        m_Device->DeleteDevice();
        TimeManager::SetRealtimeClock(nullptr);
    }

    Quarn::GameObject& MakeObject(const char* component, const char* second = nullptr, const char* third = nullptr)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("g", "Transform", component, second, third, nullptr);
        m_GameObjects.push_back(&gameObject);
        m_GameObjectIDs.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    template<class T>
    static T& Get(Quarn::GameObject& gameObject)
    {
        return *static_cast<T*>(gameObject.QueryComponentByClass(T::kClassID));
    }
    RecordingDynamicVBO& VBO()
    {
        m_Device->GetDynamicVBO();
        return *m_Device->lastDynamicVBO;
    }
    template<class Vertex>
    std::vector<Vertex> Drawn()
    {
        const std::vector<uint8_t>& bytes = VBO().vertices;
        std::vector<Vertex> vertices(bytes.size() / sizeof(Vertex));
        if (!vertices.empty())
            std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(Vertex));
        return vertices;
    }

    static double s_Now;
    static double Now() { return s_Now; }

    RecordingGfxDevice* m_Device = nullptr;
    Camera* m_Camera = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    ChannelAssigns m_Channels;
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::vector<int> m_GameObjectIDs;
};
inline double ParticleRenderTest::s_Now = 0.0;
} // namespace particletest
