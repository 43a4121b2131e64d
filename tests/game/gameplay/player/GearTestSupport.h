#pragma once
// Gear on the flat-slope player harness: a pool, a slot in the world, gear
// item prefabs of a kind with a shared drop object, and players with slots of
// given kind masks as their children.
#include "PlayerTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace playertest
{
class GearSlotTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        AddPool();
        m_Slot = Script<GearSlot>(Track(NewGameObject("Slot")));
        m_Slot->kindMask = -1;
        MoveTo(m_Slot, V(2.0f, 1.0f));
        m_Drop = Prefab("Drop");
    }
    static void MoveTo(QE::Component* component, Vector3 at) { component->get_transform()->set_position(at); }
    // An object to clone (clones take its active state).
    QE::GameObject* Prefab(const char* name) { return Wrap<QE::GameObject>(&Track(NewGameObject(name))); }
    GearItem* Item(int32_t kind, const std::function<void(GearItem*)>& configure = {})
    {
        QE::GameObject* prefab = Prefab("Item");
        GearItem* item = prefab->AddComponent<GearItem>();
        item->kind = kind;
        item->dropPrefab = m_Drop;
        if (configure)
            configure(item);
        return item;
    }
    int32_t Drops() { return ObjectPool::get_Instance()->CountSpawned(m_Drop); }
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }

    GearSlot* m_Slot = nullptr;
    QE::GameObject* m_Drop = nullptr;
};

class PlayerGearTest : public GearSlotTest
{
protected:
    // A player with slots of the given kind masks, as children.
    Player* AddGearPlayer(std::vector<int32_t> masks, Vector3 at = V(4.0f, 3.0f))
    {
        auto* slots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), int64_t(masks.size()));
        for (size_t i = 0; i < masks.size(); ++i)
        {
            GearSlot* slot = Script<GearSlot>(Track(NewGameObject("Slot")));
            slot->kindMask = masks[i];
            slots->Items()[i] = slot;
        }
        Player* player = AddPlayer(at, [slots](Player* p, MotionBody*) {
            p->gearSlots = slots;
            p->hitProtection = 0.75f;
            p->itemLossLift = 4.0f;
        });
        for (int64_t i = 0; i < slots->Length(); ++i)
        {
            slots->Items()[i]->get_transform()->set_parent(player->get_transform());
            slots->Items()[i]->get_transform()->set_localPosition(V(0.0f, 0.0f));
        }
        return player;
    }
    static int32_t HeldKind(Player* player, int32_t slot)
    {
        GearItem* instance = player->gearSlots->Items()[slot]->instance;
        return instance != nullptr ? instance->kind : -1;
    }
};

} // namespace playertest
