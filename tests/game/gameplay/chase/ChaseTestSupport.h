#pragma once
// The chase on the skier harness: one long flat slope at y = 0 from x = -400
// to 1000 (the only chunk, so the slope starts at its first sample), the
// pursuing front, the trail slider and the camera follower added as the
// tests need them, and the controller in a chosen state.
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/chase/TrailSlider.h"
#include "render/mesh/TrailRenderer.h"
#include "scriptapi/engine/MeshBindings.h"
#include "tests/game/gameplay/skier/SkierTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace chasetest
{
using namespace skiertest;

class ChaseTest : public SkierTest
{
protected:
    void SetUp() override
    {
        SkierTest::SetUp();
        CameraFollow::Statics() = CameraFollowStatics{};
        ListClear(m_Slope->Chunks);
        AddFlatChunk(-400, 0.0f, 1400);
        m_Controller = Script<GameController>(Track(NewGameObject("Controller")));
        m_Controller->State = 5;
    }
    void TearDown() override
    {
        QE::Time::set_timeScale(1.0f);
        CameraFollow::Statics() = CameraFollowStatics{};
        SkierTest::TearDown();
    }

    using FrontSetup = std::function<void(FinishZone*)>;
    // A front at the point, configured before it wakes.
    FinishZone* AddFront(Vector3 at, const FrontSetup& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Front"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        FinishZone* front = Script<FinishZone>(object);
        if (configure)
            configure(front);
        wrapper->SetActive(true);
        // The strip object dies with the front (OnDestroy) or with the test.
        Track(*static_cast<Quarn::GameObject*>(front->stripObject->m_CachedPtr));
        return front;
    }

    // A slider prefab with a trail renderer (time 2, start width 1), kept
    // inactive so only its pooled clones run; the pool holds `preload`
    // clones of it (spawning activates only clones made in advance).
    TrailSlider* AddSliderPrefab(const std::function<void(TrailSlider*)>& configure = {}, int32_t preload = 4)
    {
        Quarn::GameObject& object = Track(NewGameObject("Debris"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        auto* trail = wrapper->AddComponent<QE::TrailRenderer>();
        trail->set_time(2.0f);
        trail->set_startWidth(1.0f);
        TrailSlider* slider = Script<TrailSlider>(object);
        if (configure)
            configure(slider);
        if (ObjectPool* pool = ObjectPool::get_Instance())
            pool->Preload(wrapper, preload);
        return slider;
    }
    // The follower on the main camera with its pointer.
    CameraFollow* AddFollower(QE::Camera* camera)
    {
        CameraFollow* follower = Script<CameraFollow>(*static_cast<Quarn::GameObject*>(camera->get_gameObject()->m_CachedPtr));
        Quarn::GameObject& pointer = Track(NewGameObject("Pointer"));
        follower->pointer = Wrap<QE::GameObject>(&pointer)->get_transform();
        return follower;
    }

    GameController* m_Controller = nullptr;
};
} // namespace chasetest
