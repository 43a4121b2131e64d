#pragma once
// Goals and hints on the world harness: the mission manager gets its
// progress effect, goals are components on objects named after them (their
// progress key), and the player forms stand still in the air unless a test
// moves them.
#include "WorldTestSupport.h"
#include "game/services/EventGoals.h"
#include "game/services/GoalProgress.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace worldtest
{
class GoalTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Quarn::GameObject& effect = Track(CreateGameObjectWithComponents("Effect", "Transform", "EllipsoidParticleEmitter", nullptr));
        m_Effect = static_cast<QE::ParticleEmitter*>(GetOrCreateScriptingObject(&effect.GetComponentAtIndex(1)));
        MissionManager::get_Instance()->Effect = m_Effect;
    }

    // A goal of the kind on its own object, configured before it wakes.
    template<class T>
    T* AddGoal(const char* name, const std::function<void(T*)>& configure = {})
    {
        T* goal = Add<T>(name, configure);
        goal->LoadProgress();
        return goal;
    }
    // A form that neither falls nor moves by itself, registered as the
    // current main player.
    template<class T = Player>
    T* AddStill(const char* name, Vector3 at)
    {
        T* player = AddRunner<T>(name, at.x, 0, [](T* p) {
            MotionBody* body = p->template GetComponent<MotionBody>();
            body->gravity = 0.0f;
            body->drag = 0.0f;
        });
        Hold(player, at);
        return player;
    }
    static std::string Text(Goal* goal) { return ToUtf8(goal->GetText()); }
    static std::string Key(QE::Component* component) { return ToUtf8(component->get_name()); }
    static float StoredFloat(QE::Component* component) { return AppManager::GetFloat(component->get_name()); }
    static int32_t StoredInt(QE::Component* component) { return AppManager::GetInt(component->get_name()); }

    QE::ParticleEmitter* m_Effect = nullptr;
};
} // namespace worldtest
