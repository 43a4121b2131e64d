#pragma once
// Players on a flat slope: a slope in slot 0 with flat ground at y = 0 from
// x = -20 to 40, a main camera over it, and the class-wide state of the
// player, the registry, the finish zone and the controller reset around
// every test. Event probes count what the static events deliver.
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "particles/ParticleEmitter.h"
#include "platform/runtime/MrtRegistry.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"

namespace playertest
{
using namespace slopetest;

// Static handlers the tests bind the player's events to.
struct EventProbe : mrt::Object
{
    static inline std::vector<std::string> calls;
    static inline std::vector<Player*> players;
    static inline std::vector<int32_t> values;
    static void OnValue(Player* player, int32_t value)
    {
        calls.push_back("value");
        players.push_back(player);
        values.push_back(value);
    }
    static void OnPlayer(Player* player)
    {
        calls.push_back("player");
        players.push_back(player);
    }
    static void OnHit(Player* player, ContactInfo)
    {
        calls.push_back("hit");
        players.push_back(player);
    }
    static void OnPair(Player* from, Player* to)
    {
        calls.push_back("pair");
        players.push_back(from);
        players.push_back(to);
    }
    static void OnHitOnce(Player* player, ContactInfo contact);
    static void OnTouched(Player* player, Player* now, ContactObject*)
    {
        calls.push_back("touched");
        players.push_back(player);
        players.push_back(now);
    }
};

template<class D>
D* Bind(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<EventProbe>(), name, parameterCount, 2);
    return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr, method));
}
template<class D>
void Subscribe(D*& field, D* handler)
{
    field = static_cast<D*>(mrt::DelegateCombine(field, handler));
}

class PlayerTest : public SlopeTest
{
protected:
    void SetUp() override
    {
        SlopeTest::SetUp();
        ResetStatics();
        AddMainCamera();
        AddFlatChunk(-20, 0.0f, 60);
        // The ground laid by hand is all there is: nothing streams in or out.
        m_Slope->AheadUnits = -1000;
        m_Slope->BehindUnits = 1000;
        EventProbe::calls.clear();
        EventProbe::players.clear();
        EventProbe::values.clear();
        Frame();
    }
    void TearDown() override
    {
        ResetStatics();
        SlopeTest::TearDown();
    }
    static void ResetStatics()
    {
        PlayerRegistry::StaticConstructor();
        PlayerStatics& statics = Player::Statics();
        statics = PlayerStatics{};
        Player::StaticConstructor();
        FinishZone::Statics().Instance = nullptr;
        GameController::Statics().Instance = nullptr;
    }

    // A player form with its body at the point, configured before it is
    // enabled.
    Player* AddPlayer(Vector3 at, const std::function<void(Player*, MotionBody*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Player"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        Player* player = Script<Player>(object);
        if (configure)
            configure(player, body);
        wrapper->SetActive(true);
        return player;
    }
    static Vector3 At(QE::Component* component) { return component->get_transform()->get_position(); }
    // A legacy particle emitter on its own object, and whether it emits.
    QE::ParticleEmitter* AddEmitter(const char* name)
    {
        Quarn::GameObject& object =
            Track(CreateGameObjectWithComponents(name, "Transform", "EllipsoidParticleEmitter", nullptr));
        return Wrap<QE::ParticleEmitter>(&object.GetComponentAtIndex(1));
    }
    static bool Emitting(QE::ParticleEmitter* emitter) { return Engine<ParticleEmitter>(emitter)->GetEmit(); }
    // Runs frames until the player's body is grounded (at most two seconds).
    void Land(Player* player)
    {
        for (int i = 0; i < 100 && !player->body->get_IsGrounded(); ++i)
            Frame();
        ASSERT_TRUE(player->body->get_IsGrounded());
    }
};
} // namespace playertest
