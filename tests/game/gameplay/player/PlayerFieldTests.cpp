// The stored form of the player's components: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "PlayerTestSupport.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/services/SaveStream.h"

namespace
{
using namespace playertest;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Reads the fields through the native behaviour behind m_CachedPtr, so the instance has to be
// attached to an engine object. The tests compare the whole list, so a field that is added,
// dropped, renamed, retyped or moved makes them fail.
template<class T>
Fields FieldsOf(T* instance)
{
    return ScriptFields(*static_cast<MonoBehaviour*>(instance->m_CachedPtr));
}

// (name, type) of the stored fields of one record field of a component.
template<class T>
Fields RecordFieldsOf(T* instance, const std::string& record)
{
    TypeTree tree;
    // The tree covers the whole component; the loop then picks the record out of the root's direct
    // children and lists one level below it. A vector or a reference inside the record is
    // therefore a single entry. A name that matches no child gives an empty list, which then fails
    // the comparison in the test.
    GenerateTypeTreeForObject(*static_cast<MonoBehaviour*>(instance->m_CachedPtr), tree, 0);
    Fields fields;
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
        if (child.Name() == record)
            for (TypeTreeCursor field = child.FirstChild(); field.IsValid(); field = field.Next())
                fields.emplace_back(field.Name(), field.Type());
    return fields;
}

using PlayerFieldTest = PlayerTest;

TEST_F(PlayerFieldTest, PlayerSettingsInOrder)
{
    Player* player = AddPlayer(V(0.0f, 3.0f));
    // Flags such as invulnerable are stored as UInt8, a reference names its class inside PPtr, and
    // a list shows as vector whatever its elements are. A changed element type would thus not show
    // in this list. The body, the passengers and the trail, which other tests reach on the same
    // class, are absent because they are run-time state.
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
    // AddPlayer gets no configure callback here, so these are the values a new player comes with.
    // Other tests lean on them: with the default spacing of 0.5, a trail length of 10 gives 20
    // points.
    EXPECT_EQ(player->spawnProtection, 1.0f);
    EXPECT_EQ(player->tierUpVoiceChance, 0.25f);
    EXPECT_EQ(player->itemLossLift, 10.0f);
    EXPECT_EQ(player->hitProtection, 1.0f);
    EXPECT_EQ(player->trailSpacing, 0.5f);
}

TEST_F(PlayerFieldTest, ThePlayersVirtualSlotsFollowTheBehavioursInOrder)
{
    // The player's own slots start right after the behaviour's, in this
    // order; the slope objects' hooks come after the last one.
    const char* order[] = {
        "get_FormId", "get_Body", "get_FocusPosition", "get_Sounds", "get_CanChargeBoost",
        "get_IsProtected", "get_BoostTier", "CanBoostTo", "get_Input", "set_Input",
        "SetBoostCharge", "BoostUp", "HoldBoost", "Hit", "Crash",
        "EnterRide", "FilterContact", "OnContact", "TouchObject", "get_CanFinish",
        "OnDismounted", "CanInteract", "OnReplaced", "Awake", "OnEnable",
        "OnDisable", "TakeGear", "Update", "FixedUpdate", "LateUpdate",
        "OnDrawGizmos", "TryBounce", "TryCarry", "HitBarrier"};
    mrt::Class* player = mrt::GetClass<Player>();
    // The behaviour's slot count is the index of the first slot the player adds, so the method at
    // order[i] is expected in slot first + i. The difference keeps the test independent of how
    // many slots the behaviour itself has.
    const int first = mrt::GetClass<QE::MonoBehaviour>()->vtableCount;
    for (int i = 0; i < int(std::size(order)); ++i)
    {
        // The parameter count is passed as -1 because the listed methods take different numbers of
        // parameters: Awake takes none, FilterContact takes a contact.
        const mrt::MethodInfo* method = mrt::ClassFindMethod(player, order[i], -1, 1 | 8);
        // Stops the test on a missing name, since the next line reads the slot through the
        // pointer.
        ASSERT_NE(method, nullptr) << order[i];
        EXPECT_EQ(int(method->slot) - first, i) << order[i];
    }
    // Two positions written out as numbers. A new slot added to both the class and the list above
    // Awake would pass the loop, but it would move Awake from 23 to 24 and fail here.
    EXPECT_EQ(mrt::ClassFindMethod(player, "Awake", 0, 1 | 8)->slot - first, 23);
    EXPECT_EQ(mrt::ClassFindMethod(player, "OnDrawGizmos", 0, 1 | 8)->slot - first, 30);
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
    // With this default a touched object goes inactive. A test that needs the object to stay has
    // to set kContactRemovalKeep, as the breakable contact test does.
    EXPECT_EQ(object->Removal, kContactRemovalDeactivate);
    EXPECT_EQ(object->ContactValue, 1);

    Passenger* passenger = Script<Passenger>(Track(NewGameObject("Rider")));
    EXPECT_EQ(FieldsOf(passenger), (Fields{{"id", "string"},
                                               {"animator", "PPtr<$FlipbookAnimator>"},
                                               {"formPrefab", "PPtr<$Player>"},
                                               {"releasePrefab", "PPtr<$GameObject>"},
                                               {"spacing", "float"},
                                               {"link", "PPtr<$Transform>"},
                                               {"gearSlots", "vector"}}));
    // The trail test relies on this distance: it expects three passengers 2, 4 and 6 behind the
    // player.
    EXPECT_EQ(passenger->spacing, 2.0f);
    GearItem* item = Script<GearItem>(Track(NewGameObject("Hat")));
    // Names are compared with their case: AssignOnGift begins with a capital while the fields
    // before it do not.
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
                                      {"lossEffect", "PPtr<$GameObject>"}, {"AssignOnGift", "UInt8"}}));
    EXPECT_EQ(item->lifetime, -1.0f);
    GearSlot* slot = Script<GearSlot>(Track(NewGameObject("Slot")));
    EXPECT_EQ(FieldsOf(slot), (Fields{{"kindMask", "int"},
                                      {"defaultItem", "PPtr<$GearItem>"},
                                      {"allowReplace", "UInt8"},
                                      {"hideAttached", "UInt8"},
                                      {"attachMessage", "string"},
                                      {"stateName", "string"}}));
}

TEST_F(PlayerFieldTest, InteractionTriggerSettingsAndTheirRecordsInOrder)
{
    auto* trigger = Script<PlayerInteractionTrigger>(Track(NewGameObject("Trigger")));
    // The four records appear here as single entries under their record types. Their inner fields
    // are compared one record at a time below, so a change inside a record fails there and leaves
    // this list as it is.
    EXPECT_EQ(FieldsOf(trigger), (Fields{{"Radius", "float"},
                                         {"Name", "string"},
                                         {"Transformation", "TransformConfig"},
                                         {"ItemGift", "ItemConfig"},
                                         {"Conversion", "ConvertConfig"},
                                         {"Refusal", "RefuseConfig"},
                                         {"DeactivateWhenUsed", "UInt8"}, {"Breakable", "PPtr<$Breakable>"}}));
    EXPECT_EQ(RecordFieldsOf(trigger, "Transformation"), (Fields{{"Prefab", "PPtr<$Player>"},
                                                                 {"Cooldown", "float"},
                                                                 {"Direction", "Vector3f"},
                                                                 {"LaunchVelocity", "Vector3f"},
                                                                 {"UsePlayerPosition", "UInt8"},
                                                                 {"UsePlayerRotation", "UInt8"},
                                                                 {"BoostLevel", "UInt8"},
                                                                 {"Item", "PPtr<$GearItem>"},
                                                                 {"RandomItemCount", "int"},
                                                                 {"Sound", "PPtr<$SoundAsset>"},
                                                                 {"IgnoresProtection", "UInt8"},
                                                                 {"MountForms", "vector"},
                                                                 {"MountSound", "PPtr<$SoundAsset>"}}));
    // A record with one field still keeps its own level: the trigger stores an ItemConfig that
    // holds the reference, not the bare reference.
    EXPECT_EQ(RecordFieldsOf(trigger, "ItemGift"), (Fields{{"Item", "PPtr<$GearItem>"}}));
    // Cooldown occurs in three of the records. RecordFieldsOf takes only the children of the named
    // record, so the three are not mixed up.
    EXPECT_EQ(RecordFieldsOf(trigger, "Conversion"), (Fields{{"Prefab", "PPtr<$GameObject>"},
                                                             {"AcceptedForms", "vector"},
                                                             {"Cooldown", "float"},
                                                             {"Setting1", "float"},
                                                             {"Setting2", "float"},
                                                             {"Sound", "PPtr<$SoundAsset>"},
                                                             {"Effect", "PPtr<$GameObject>"}}));
    EXPECT_EQ(RecordFieldsOf(trigger, "Refusal"), (Fields{{"Cooldown", "float"},
                                                          {"Effect", "PPtr<$GameObject>"},
                                                          {"Deactivate", "UInt8"}}));
    EXPECT_EQ(trigger->Radius, 1.0f);
    // Derived from Radius on waking, here 1.0 * 1.0, and so missing from the stored fields above.
    EXPECT_EQ(trigger->RadiusSquared, 1.0f) << "set when awake";
    EXPECT_EQ(ToUtf8(trigger->Name), GameLiterals::kInteractionTriggerName);
    // The records are reached without a null check, because a new trigger already owns them before
    // any stored data is read into it. The three cooldowns and both position and rotation flags
    // start set, not at zero.
    EXPECT_EQ(trigger->Transformation->Cooldown, 1.0f);
    EXPECT_TRUE(trigger->Transformation->UsePlayerPosition);
    EXPECT_TRUE(trigger->Transformation->UsePlayerRotation);
    EXPECT_EQ(trigger->Conversion->Cooldown, 1.0f);
    EXPECT_EQ(trigger->Refusal->Cooldown, 1.0f);
}
} // namespace
