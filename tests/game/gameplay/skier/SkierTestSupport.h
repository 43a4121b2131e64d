#pragma once
// Skier forms on the player harness: an object with a MotionBody, a Skier, a
// sound emitter and a PlayerSkier, a child sprite whose animations carry the
// skier's state names, sound on demand, and a probe of the skiers' jumps.
#include "game/gameplay/skier/PlayerSkier.h"
#include "game/services/SaveStream.h"
#include "tests/game/gameplay/GameplayAudioSupport.h"
#include "tests/game/gameplay/TexturedObjectSupport.h"
#include "tests/game/gameplay/player/PlayerTestSupport.h"

namespace skiertest
{
using namespace playertest;

struct SkierProbe : mrt::Object
{
    static inline std::vector<Skier*> jumpers;
    static inline std::vector<float> jumpSpeeds;
    static void OnAnyJumped(Skier* skier)
    {
        jumpers.push_back(skier);
        jumpSpeeds.push_back(skier->get_Body()->velocity.y);
    }
};

class SkierTest : public gameplaytest::GameplayAudioTest<gameplaytest::TexturedObjectTest<PlayerTest>>
{
protected:
    void SetUp() override
    {
        GameplayAudioTest::SetUp();
        Skier::StaticConstructor();
        Skier::Statics().AnyJumped = nullptr;
        SkierProbe::jumpers.clear();
        SkierProbe::jumpSpeeds.clear();
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<SkierProbe>(), "OnAnyJumped", 1, 2);
        Skier::Statics().AnyJumped =
            static_cast<SkierHandler*>(mrt::DelegateNew(mrt::GetClass<SkierHandler>(), nullptr, method));
    }
    void TearDown() override
    {
        Skier::Statics().AnyJumped = nullptr;
        GameplayAudioTest::TearDown();
    }

    using Configure = std::function<void(PlayerSkier*, Skier*, MotionBody*)>;
    // A skier form at the point; the sprite's animations are named by the
    // skier's states.
    PlayerSkier* AddSkier(Vector3 at, const Configure& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Skier"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        body->maxSpeed = 300.0f;
        body->gravity = -10.0f;
        body->groundGraceTime = 0.1f;
        Skier* skier = Script<Skier>(object);
        SoundEmitter* sounds = Script<SoundEmitter>(object);
        sounds->Settings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
        PlayerSkier* player = Script<PlayerSkier>(object);
        player->spawnProtection = 0.0f;
        player->animator = AddSprite(wrapper->get_transform());
        if (configure)
            configure(player, skier, body);
        wrapper->SetActive(true);
        return player;
    }
    FlipbookAnimator* AddSprite(QE::Transform* parent)
    {
        Quarn::GameObject& object = NewTexturedObject("Sprite", 64, 64);
        FlipbookAnimator* animator = Script<FlipbookAnimator>(object);
        const char* names[] = {GameLiterals::kAnimJump, GameLiterals::kAnimAir,  GameLiterals::kAnimSpin,
                               GameLiterals::kAnimRide, GameLiterals::kAnimPush, GameLiterals::kAnimHold};
        animator->Animations = mrt::ArrayNewOf<FlipbookAnimation*>(mrt::GetClass<FlipbookAnimation>(), 6);
        for (int i = 0; i < 6; ++i)
        {
            auto* animation = static_cast<FlipbookAnimation*>(mrt::ObjectNew(mrt::GetClass<FlipbookAnimation>()));
            animation->Constructor();
            animation->Name = mrt::StringNew(names[i]);
            animator->Animations->Items()[i] = animation;
        }
        animator->get_transform()->set_parent(parent);
        return animator;
    }
    static std::string State(PlayerSkier* player)
    {
        mrt::String* name = player->animator->get_CurrentName();
        return name != nullptr ? Game::ToUtf8(name) : std::string();
    }
    static float Roll(QE::Component* component) { return component->get_transform()->get_eulerAngles().z; }
    // Runs frames until the skier's body is grounded (at most ten seconds).
    void LandLong(PlayerSkier* player)
    {
        for (int i = 0; i < 500 && !player->skier->get_Body()->get_IsGrounded(); ++i)
            Frame();
        ASSERT_TRUE(player->skier->get_Body()->get_IsGrounded());
    }
};
} // namespace skiertest
