// The player registry: ids and the main players, replacing, parking, and
// spawning through the object pool.
#include "PlayerTestSupport.h"

namespace
{
using namespace playertest;

class PlayerRegistryTest : public PlayerTest
{
protected:
    // Copies the entries, because GetPlayers(false) hands out the registry's own list, which later
    // calls change. Only the first size entries are taken, as the item array may be longer than
    // the list.
    static std::vector<Player*> Mains()
    {
        PlayerList* mains = PlayerRegistry::GetPlayers(false);
        return std::vector<Player*>(mains->items->Items(), mains->items->Items() + mains->size);
    }
    // Keeps the text alone. The tests compare the complete list, so an extra message fails them as
    // much as a missing one.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }
};

TEST_F(PlayerRegistryTest, TwoPlayersUnderIdZeroStayMainPlayers)
{
    Player* first = AddPlayer(V(0.0f, 3.0f));
    Player* second = AddPlayer(V(4.0f, 3.0f));
    PlayerRegistry::Register(first, 0);
    // The second registration takes over the id and the current-player mark but does not push the
    // first out of the main list. From here on the list holds two players while id 0 leads to one.
    PlayerRegistry::Register(second, 0);
    EXPECT_EQ(Mains(), (std::vector<Player*>{first, second}));
    EXPECT_EQ(PlayerRegistry::Get(0), second);
    EXPECT_EQ(Player::get_Current(), second);
    EXPECT_TRUE(PlayerRegistry::IsCurrentPlayer(second));
    EXPECT_FALSE(PlayerRegistry::IsCurrentPlayer(first));
    EXPECT_EQ(PlayerRegistry::GetId(second), 0);
    EXPECT_EQ(PlayerRegistry::GetId(first), PlayerRegistry::kNoId) << "no longer under any id";
    EXPECT_EQ(PlayerRegistry::GetPlayers(false), PlayerRegistry::GetPlayers(false)) << "the list itself";
    // Built from the players found under an id, which is why the first one, still a main player,
    // is not in it.
    PlayerList* all = PlayerRegistry::GetPlayers(true);
    EXPECT_NE(all, PlayerRegistry::GetPlayers(true)) << "a new list";
    ASSERT_EQ(all->size, 1);
    EXPECT_EQ(all->items->Items()[0], second);
}

TEST_F(PlayerRegistryTest, UnregisteringAnUnknownIdChangesNothing)
{
    // Unregistering hands the player to the pool, and the last check depends on that.
    AddPool();
    Player* main = AddPlayer(V(0.0f, 3.0f));
    Player* other = AddPlayer(V(4.0f, 3.0f));
    PlayerRegistry::Register(main, 0);
    PlayerRegistry::Register(other, 3);
    PlayerRegistry::Unregister(7);
    EXPECT_EQ(PlayerRegistry::Get(0), main);
    EXPECT_EQ(PlayerRegistry::Get(3), other);
    EXPECT_EQ(Player::get_Current(), main);
    EXPECT_TRUE(main->get_gameObject()->get_activeInHierarchy());

    PlayerRegistry::Unregister(3);
    EXPECT_EQ(PlayerRegistry::Get(3), nullptr);
    EXPECT_EQ(Player::get_Current(), main);
    PlayerRegistry::Unregister(0);
    EXPECT_EQ(PlayerRegistry::Get(0), nullptr);
    EXPECT_EQ(Player::get_Current(), nullptr);
    EXPECT_TRUE(Mains().empty());
    // Lets the pending destruction take place. The pointer itself stays non-null, so the engine's
    // own conversion is asked whether the object still exists.
    Frame();
    EXPECT_FALSE(QE::Object::op_Implicit(main)) << "returned to the pool, which destroys what it did not spawn";
}

TEST_F(PlayerRegistryTest, ReplacingAPlayerThatIsNotCurrentLeavesTheCurrentOne)
{
    Player* main = AddPlayer(V(0.0f, 3.0f));
    Player* side = AddPlayer(V(4.0f, 3.0f));
    Player* replacement = AddPlayer(V(8.0f, 3.0f));
    PlayerRegistry::Register(main, 0);
    PlayerRegistry::Register(side, 1);
    PlayerRegistry::ReplacePlayer(side, replacement);
    EXPECT_EQ(PlayerRegistry::Get(1), replacement);
    EXPECT_EQ(Player::get_Current(), main);
    // A swap of a registered player is silent, so the message checked further down can only come
    // from the later calls.
    EXPECT_TRUE(Messages().empty());

    // The current one passes its id, its place among the main players and
    // the current-player mark on.
    Player* next = AddPlayer(V(12.0f, 3.0f));
    PlayerRegistry::ReplacePlayer(main, next);
    EXPECT_EQ(PlayerRegistry::Get(0), next);
    EXPECT_EQ(Mains(), std::vector<Player*>{next});
    EXPECT_EQ(Player::get_Current(), next);

    // An unregistered player is reported; the lists still follow.
    PlayerRegistry::ReplacePlayer(main, side);
    // main gave its id to next just above, so there is nothing left to replace. Both objects are
    // named Player, which is why the message shows that name twice.
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Player registry: cannot replace Player, it is not registered; its replacement is Player"});
    // The failed replacement does not put side under id 0.
    EXPECT_EQ(PlayerRegistry::Get(0), next);
}

TEST_F(PlayerRegistryTest, AParkedIdIsFoundByNeitherGetNorGetIdUntilUnparked)
{
    Player* main = AddPlayer(V(0.0f, 3.0f));
    PlayerRegistry::Register(main, 0);
    GearItem* item = Script<GearItem>(Track(NewGameObject("Sled")));
    // The item serves as the key: Unpark gets no id and finds the one to restore, here 0, through
    // the same item.
    PlayerRegistry::Park(main, item);
    EXPECT_EQ(PlayerRegistry::Get(0), nullptr);
    EXPECT_EQ(PlayerRegistry::GetId(main), PlayerRegistry::kNoId);
    EXPECT_TRUE(Mains().empty());
    EXPECT_EQ(Player::get_Current(), main) << "parking leaves the current player";

    PlayerRegistry::Unpark(item, main);
    EXPECT_EQ(PlayerRegistry::Get(0), main);
    EXPECT_EQ(PlayerRegistry::GetId(main), 0);
    EXPECT_EQ(Mains(), std::vector<Player*>{main});
    EXPECT_TRUE(Messages().empty());

    // The first Unpark used up the entry, so the same call now only logs. The stranger was not
    // registered, so it has no id that could be parked.
    PlayerRegistry::Unpark(item, main);
    Player* stranger = AddPlayer(V(4.0f, 3.0f));
    PlayerRegistry::Park(stranger, item);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Player registry: no player is parked with Sled; the player to unpark is Player",
                                        "Player registry: cannot park Player, it is not registered; the item is Sled"}));
}

TEST_F(PlayerRegistryTest, SpawnAndReplaceWithGoThroughThePool)
{
    Player* prefab = AddPlayer(V(0.0f, 3.0f));
    // Switched off so that the prefab does not count as an active player beside its copies.
    prefab->get_gameObject()->SetActive(false);
    // Without a pool the result is null and the registry stays as it was, so a caller has to
    // expect null.
    EXPECT_EQ(PlayerRegistry::Spawn(prefab, 0, V(1.0f, 2.0f), QE::Quaternion::get_identity()), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{GameLiterals::kRegistryNoPool});
    EXPECT_EQ(PlayerRegistry::GetPlayers(true)->size, 0) << "nothing registered without a pool";
    EXPECT_EQ(Player::get_Current(), nullptr);

    ObjectPool* pool = AddPool();
    Player* spawned = PlayerRegistry::Spawn(prefab, 0, V(1.0f, 2.0f), QE::Quaternion::get_identity());
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned, prefab);
    EXPECT_EQ(Player::get_Current(), spawned);
    ExpectNear(At(spawned), V(1.0f, 2.0f));
    EXPECT_EQ(pool->CountSpawned(prefab->get_gameObject()), 1);

    Player* replaced = PlayerRegistry::ReplaceWith(spawned, prefab, V(5.0f, 2.0f), QE::Quaternion::get_identity());
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(PlayerRegistry::Get(0), replaced);
    EXPECT_EQ(Player::get_Current(), replaced);
    // ReplaceWith spawns a further copy of the same prefab, and the replaced copy is still counted
    // at this point, hence 2.
    EXPECT_EQ(pool->CountSpawned(prefab->get_gameObject()), 2);
    ExpectNear(At(replaced), V(5.0f, 2.0f));
}
} // namespace
