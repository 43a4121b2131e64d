// The stored form of the player's components: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "PlayerTestSupport.h"

namespace
{
using namespace playertest;
using Fields = std::vector<std::pair<std::string, std::string>>;

template<class T>
Fields FieldsOf(T* instance)
{
    return ScriptFields(*static_cast<MonoBehaviour*>(instance->m_CachedPtr));
}

using PlayerFieldTest = PlayerTest;

TEST_F(PlayerFieldTest, PlayerSettingsInOrder)
{
    Player* player = AddPlayer(V(0.0f, 3.0f));
    const Fields expected = {{"spawnProtection", "float"},
                             {"invulnerable", "UInt8"},
                             {"ignoredObjectIds", "vector"},
                             {"cannotFinish", "UInt8"},
                             {"boostPrefab", "PPtr<$Boost>"},
                             {"tierUpVoices", "vector"},
                             {"tierUpVoiceChance", "float"},
                             {"baseTier", "int"},
                             {"gearSlots", "vector"},
                             {"itemLossLift", "float"},
                             {"hitProtection", "float"},
                             {"pickupVoices", "vector"},
                             {"refusesPickups", "UInt8"},
                             {"interactsWhileProtected", "UInt8"},
                             {"interactionTags", "vector"},
                             {"mountForms", "vector"},
                             {"riderPrefab", "PPtr<$Passenger>"},
                             {"trailSpacing", "float"},
                             {"trailLength", "float"},
                             {"overrideCameraOffset", "UInt8"},
                             {"cameraOffset", "Vector3f"}};
    EXPECT_EQ(FieldsOf(player), expected);
    EXPECT_EQ(player->spawnProtection, 1.0f);
    EXPECT_EQ(player->tierUpVoiceChance, 0.25f);
    EXPECT_EQ(player->itemLossLift, 10.0f);
    EXPECT_EQ(player->hitProtection, 1.0f);
    EXPECT_EQ(player->trailSpacing, 0.5f);
}

TEST_F(PlayerFieldTest, ContactObjectGearAndPassengerSettingsInOrder)
{
    ContactObject* object = Script<ContactObject>(Track(NewGameObject("Cone")));
    EXPECT_EQ(FieldsOf(object), (Fields{{"Name", "string"},
                                            {"Effect", "PPtr<$GameObject>"},
                                            {"ContactSpeed", "float"},
                                            {"Removal", "int"},
                                            {"ContactValue", "int"},
                                            {"ShowOnContact", "PPtr<$GameObject>"}}));
    EXPECT_EQ(object->ContactSpeed, 5.0f);
    EXPECT_EQ(object->Removal, kContactRemovalDeactivate);
    EXPECT_EQ(object->ContactValue, 1);

    Passenger* passenger = Script<Passenger>(Track(NewGameObject("Rider")));
    EXPECT_EQ(FieldsOf(passenger), (Fields{{"id", "string"},
                                               {"formPrefab", "PPtr<$Player>"},
                                               {"releasePrefab", "PPtr<$GameObject>"},
                                               {"spacing", "float"},
                                               {"link", "PPtr<$Transform>"},
                                               {"gearSlots", "vector"}}));
    EXPECT_EQ(passenger->spacing, 2.0f);
    GearItem* item = Script<GearItem>(Track(NewGameObject("Hat")));
    EXPECT_EQ(FieldsOf(item), (Fields{{"kind", "int"},
                                      {"id", "string"},
                                      {"dropPrefab", "PPtr<$GameObject>"},
                                      {"animator", "PPtr<$FlipbookAnimator>"},
                                      {"lifetime", "float"},
                                      {"forceReplace", "UInt8"},
                                      {"restoresPlayer", "UInt8"},
                                      {"pickupSound", "PPtr<$SoundAsset>"},
                                      {"voice", "PPtr<$SoundAsset>"},
                                      {"lossSound", "PPtr<$SoundAsset>"},
                                      {"lossEffect", "PPtr<$GameObject>"}}));
    EXPECT_EQ(item->lifetime, -1.0f);
    GearSlot* slot = Script<GearSlot>(Track(NewGameObject("Slot")));
    EXPECT_EQ(FieldsOf(slot), (Fields{{"kindMask", "int"},
                                      {"defaultItem", "PPtr<$GearItem>"},
                                      {"allowReplace", "UInt8"},
                                      {"hideAttached", "UInt8"},
                                      {"attachMessage", "string"},
                                      {"stateName", "string"}}));
}
} // namespace
