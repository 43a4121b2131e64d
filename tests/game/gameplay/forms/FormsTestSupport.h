#pragma once
// The other player forms on the skier harness: a form of any class on an
// object with a body (and a Skier, a SnowballRoller or an AnalogSkier), exit
// forms parked in the air away from the slope, and counts of what the pool
// spawned.
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Boost.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "tests/game/gameplay/skier/SkierTestSupport.h"

namespace formstest
{
using namespace skiertest;

class FormTest : public SkierTest
{
protected:
    void SetUp() override
    {
        SkierTest::SetUp();
        AddPool();
    }

    template<class T>
    using FormConfigure = std::function<void(T*, MotionBody*)>;

    // A skier form of class T at the point, configured before it is enabled.
    template<class T>
    T* AddSkierForm(Vector3 at, const FormConfigure<T>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Form"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        body->maxSpeed = 300.0f;
        body->gravity = -10.0f;
        body->groundGraceTime = 0.1f;
        Script<Skier>(object);
        SoundEmitter* sounds = Script<SoundEmitter>(object);
        sounds->Settings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
        T* player = Script<T>(object);
        player->spawnProtection = 0.0f;
        player->animator = AddSprite(wrapper->get_transform());
        if (configure)
            configure(player, body);
        wrapper->SetActive(true);
        return player;
    }
    // A form on a plain body (the pile-driver) or on a body with a
    // controller component C.
    template<class T, class C = void>
    T* AddBodyForm(Vector3 at, const std::type_identity_t<std::function<void(T*, MotionBody*, C*)>>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Form"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        body->maxSpeed = 300.0f;
        body->gravity = -10.0f;
        body->groundGraceTime = 0.1f;
        C* controller = nullptr;
        if constexpr (!std::is_void_v<C>)
            controller = Script<C>(object);
        T* player = Script<T>(object);
        player->spawnProtection = 0.0f;
        if (configure)
            configure(player, body, controller);
        wrapper->SetActive(true);
        return player;
    }
    // A plain skier in the air far from the slope, standing in for a prefab;
    // with a boost so that tiers carry.
    PlayerSkier* ExitForm(bool withSlot = false)
    {
        PlayerSkier* form = AddSkier(V(-15.0f, 30.0f), [this, withSlot](PlayerSkier* p, Skier*, MotionBody* b) {
            b->gravity = 0.0f;
            p->boostPrefab = BoostPrefab();
            if (withSlot)
            {
                p->gearSlots = Slots();
            }
        });
        if (withSlot)
            form->gearSlots->Items()[0]->get_transform()->set_parent(form->get_transform());
        return form;
    }
    mrt::ArrayOf<GearSlot*>* Slots()
    {
        auto* slots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), 1);
        slots->Items()[0] = Script<GearSlot>(Track(NewGameObject("Slot")));
        slots->Items()[0]->kindMask = -1;
        return slots;
    }
    GearItem* Item(int32_t kind)
    {
        QE::GameObject* itemObject = Wrap<QE::GameObject>(&Track(NewGameObject("Item")));
        GearItem* item = itemObject->AddComponent<GearItem>();
        item->kind = kind;
        return item;
    }
    static GearItem* Held(Player* player)
    {
        if (player->gearSlots == nullptr || player->gearSlots->Length() == 0)
            return nullptr;
        GearItem* instance = player->gearSlots->Items()[0]->instance;
        return QE::Object::op_Implicit(instance) ? instance : nullptr;
    }
    Boost* BoostPrefab()
    {
        QE::GameObject* prefab = Wrap<QE::GameObject>(&Track(NewGameObject("BoostPrefab")));
        return prefab->AddComponent<Boost>();
    }
    QE::GameObject* Prefab(const char* name) { return Wrap<QE::GameObject>(&Track(NewGameObject(name))); }
    // How many clones of the prefab the pool has handed out.
    static int32_t Spawned(QE::GameObject* prefab)
    {
        PrefabPool* pool = ObjectPool::GetPool(prefab);
        return pool != nullptr ? ListCount(pool->spawned) : 0;
    }
    static void Roll(QE::Component* c, float degrees)
    {
        c->get_transform()->set_rotation(QE::Quaternion::AngleAxis(degrees, Vector3(0.0f, 0.0f, 1.0f)));
    }
    static void Tap(Player* player)
    {
        Player::CallSetInput(player, 0);
        Player::CallSetInput(player, 1);
    }
    static Player* Main() { return PlayerRegistry::Get(0); }
    // A sprite whose animations carry the names.
    FlipbookAnimator* SpriteWith(QE::Transform* parent, std::vector<const char*> names)
    {
        Quarn::GameObject& object = NewTexturedObject("Sprite", 64, 64);
        FlipbookAnimator* animator = Script<FlipbookAnimator>(object);
        animator->Animations = mrt::ArrayNewOf<FlipbookAnimation*>(mrt::GetClass<FlipbookAnimation>(), int64_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
        {
            auto* animation = static_cast<FlipbookAnimation*>(mrt::ObjectNew(mrt::GetClass<FlipbookAnimation>()));
            animation->Constructor();
            animation->Name = mrt::StringNew(names[i]);
            animation->Loop = true;
            animator->Animations->Items()[i] = animation;
        }
        animator->get_transform()->set_parent(parent);
        return animator;
    }
    static std::string NameOf(FlipbookAnimator* animator)
    {
        mrt::String* name = animator->get_CurrentName();
        return name != nullptr ? Game::ToUtf8(name) : std::string();
    }
    static void Reset()
    {
        EventProbe::calls.clear();
        EventProbe::players.clear();
    }
    // Frames until the main player is no longer the form; the frames run.
    int RunUntilReplaced(Player* form, int limit)
    {
        int frames = 0;
        while (Main() == form && frames < limit)
        {
            Frame();
            ++frames;
        }
        return frames;
    }
};
} // namespace formstest
