// World and character selection on the controller's scene: a world's
// configuration of the run and how it resumes the game flow, the character
// variants, the two slope markers and their clicks, the companion skier, and
// the title's slope marker and reveal effect.
#include "ControllerTestSupport.h"
#include "audio/AudioSource.h"
#include "game/frontend/menus/RevealEffect.h"
#include "game/frontend/menus/SlopeMarker.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/services/TextureSetSwitcher.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "scriptapi/engine/RenderingBindings.h"
#include <string>
#include <vector>

using namespace controllertest;

namespace
{
using S = GameController::GameState;
using States = std::vector<int32_t>;

// Builds a managed array with the element class of T, filled in list order. An empty list gives an
// array of length zero, not null, which Group relies on for a group without items.
template<class T>
mrt::ArrayOf<T*>* ArrayOf(std::initializer_list<T*> items)
{
    auto* array = mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), int64_t(items.size()));
    int64_t i = 0;
    for (T* item : items)
        array->Items()[i++] = item;
    return array;
}

// Counts the objects that the engine's search by type returns, with a null result taken as 0. The
// scene already holds objects of many kinds, so the tests take the count before a step and compare
// the difference after it.
int64_t CountOf(mrt::Class* klass)
{
    mrt::Array* found = QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(klass));
    return found != nullptr ? int64_t(found->Length()) : 0;
}

class SelectionTest : public ControllerTest
{
protected:
    // The switching flag is static and outlives the objects of a test, and one test here sets it
    // to true. Clearing it after the base setup keeps that value from hiding the markers of the
    // next test.
    void SetUp() override
    {
        ControllerTest::SetUp();
        WorldItem::Statics().Switching = false;
    }
    // A marker prefab (inactive, as prefab assets wait) with its visual.
    QE::GameObject* MarkerPrefab(const char* name, bool withMarker = true)
    {
        // This variant returns a real game object that merely lacks a SlopeMarker component. It
        // lets a test tell a prefab without a marker apart from no prefab at all.
        if (!withMarker)
            return Add<SpawnDescriptor>(name, nullptr, false)->get_gameObject();
        return Add<SlopeMarker>(name, nullptr, false)->get_gameObject();
    }
    // Makes a group and publishes it to the item manager together with the groups made earlier in
    // the test. The manager's array has a fixed length, so each call builds a new one from
    // m_Groups. Names are not checked: a second group with the same name is appended behind the
    // first, so a test that wants to replace a group clears m_Groups before the call.
    ItemGroup* Group(const char* name, std::initializer_list<Item*> items, int32_t selected = 0)
    {
        auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        group->Constructor();
        group->Name = mrt::StringNew(name);
        group->Items = ArrayOf<Item>(items);
        group->SelectedIndex = selected;
        // Index and item are set as a pair, because assigning the index field does not update the
        // item field.
        group->SelectedItem = group->ItemAt(selected);
        group->StoreSelection = false;
        m_Groups.push_back(group);
        auto* groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), int64_t(m_Groups.size()));
        for (size_t i = 0; i < m_Groups.size(); ++i)
            groups->Items()[i] = m_Groups[i];
        ItemManager::get_Instance()->Groups = groups;
        return group;
    }
    // A locked item of the kind (a price and no unlock).
    template<class T>
    T* Locked(const char* name)
    {
        return Add<T>(name, [](T* item) { item->BasePrice = item->Price = 100; }, false);
    }
    // Hangs a reveal effect on the title object. The tests keep the returned pointer to see
    // whether a world's fill delay and duration reached it.
    RevealEffect* AddReveal()
    {
        RevealEffect* reveal = Add<RevealEffect>("Reveal");
        m_TitleObject->slopeEffect = reveal;
        return reveal;
    }

    // The world settings of the scene as it stands, so that a new world only
    // changes what a test sets.
    void SceneSettings(WorldItem* w)
    {
        // Call this first in a world's setup and assign the test's own values afterwards, or they
        // are overwritten by the scene's. The arrays are handed over by pointer, so world and
        // scene share them. Marker, decoration, reveal and second slope settings are not touched
        // here and stay as the item has them.
        w->WorldObject = m_Gate;
        w->PointsPerUnit = m_Controller->pointsPerUnit;
        w->AmbientPrefabs = m_Controller->ambientPrefabs;
        w->FixedPlacements = m_Placer->FixedPlacements;
        w->MainRules = m_Placer->RuleList;
        w->Slope0Initial = m_Slope->InitialTemplate;
        w->Slope0Templates = m_Slope->Templates;
        w->StartDecoration = m_Controller->startDecoration;
    }

    // The groups of the running test, in the order they were made. Clearing this list leaves the
    // manager's current array as it is until the next call of Group.
    std::vector<ItemGroup*> m_Groups;
};

TEST_F(SelectionTest, AWorldCopiesItsSettingsIntoTheRunAndRestartsTheTitle)
{
    ReachTitle();
    RevealEffect* reveal = AddReveal();
    // Three placers must be told apart: the scene's own takes MainRules, this one is known by its
    // name and takes NamedPlacerRules, and the one with slope index 2 takes Placer2Rules. Each
    // rule array is a different object, so a mix-up fails the pointer comparisons below.
    SlopeObjectPlacer* named = Add<SlopeObjectPlacer>(GameLiterals::kNamedPlacerName, [](SlopeObjectPlacer* p) {
        p->SlopeIndex = 1;
    });
    SlopeTemplate* first = Template("world-first");
    auto* templates = ArrayOf<SlopeTemplate>({first});
    auto* ambient = ArrayOf<SpawnDescriptor>({Add<SpawnDescriptor>("Ambient")});
    auto* mainRules = ArrayOf<PlacementRule>({Add<PlacementRule>("MainRule")});
    auto* namedRules = ArrayOf<PlacementRule>({Add<PlacementRule>("NamedRule")});
    // An empty array is enough here, since the check compares the pointer and not the contents. It
    // also differs from null, so a setting that was never copied would be noticed.
    auto* fixed = mrt::ArrayNewOf<FixedPlacement*>(mrt::GetClass<FixedPlacement>(), 0);
    CameraFollow* follower = Add<CameraFollow>("Follower");
    Slope* slope2 = Add<Slope>("Slope2", [](Slope* s) { s->SlopeIndex = 2; }, false);
    slope2->get_gameObject()->SetActive(true);
    SlopeObjectPlacer* placer2 = Add<SlopeObjectPlacer>("Placer2", [](SlopeObjectPlacer* p) { p->SlopeIndex = 2; });
    auto* placer2Rules = ArrayOf<PlacementRule>({Add<PlacementRule>("Placer2Rule")});
    SlopeTemplate* second = Template("world-second");
    auto* slope2Templates = ArrayOf<SlopeTemplate>({second});
    QE::GameObject* gate = Add<SpawnDescriptor>("WorldGate", nullptr, false)->get_gameObject();
    QE::GameObject* front = Add<SpawnDescriptor>("WorldFront", nullptr, false)->get_gameObject();
    // Both prefabs carry a PlacementRule so that the copies made of them can be counted by that
    // class.
    QE::GameObject* decoration = Add<PlacementRule>("Scenery")->get_gameObject();
    QE::GameObject* child = Add<PlacementRule>("Extra")->get_gameObject();
    // Taken after the last rule of the setup exists: the rules in the arrays and the two prefabs
    // are already in the number, and a later rise can come only from copies.
    const int64_t rules = CountOf(mrt::GetClass<PlacementRule>());
    // Reaching the title has already recorded states. They are dropped so that the first entry
    // seen later is one the new world caused.
    StateProbe::states.clear();

    // The fields are filled in the setup callback because the world configures itself while it is
    // being added: the checks follow directly, with no call to Configure between. A value assigned
    // after Add returns would come too late for this configuration.
    WorldItem* world = Add<WorldItem>("Snowfield", [&](WorldItem* w) {
        w->WorldObject = gate;
        w->PointsPerUnit = 3.0f;
        w->MarkerPrefab = MarkerPrefab("WorldMarker");
        w->RevealFillDelay = 0.75f;
        w->RevealFillDuration = 0.25f;
        w->AmbientPrefabs = ambient;
        w->FixedPlacements = fixed;
        w->MainRules = mainRules;
        w->NamedPlacerRules = namedRules;
        w->Slope0Initial = first;
        w->Slope0Templates = templates;
        w->StartDecoration = front;
        w->DecorationOffsetX = -150.0f;
        w->DecorationPrefab = decoration;
        w->ChildPrefab = child;
        w->MarkerPosition = V(4.0f, 0.0f, 0.5f);
        w->CameraOffset = V(1.0f, 2.0f, 3.0f);
        w->Placer2Rules = placer2Rules;
        w->Slope2Initial = second;
        w->Slope2Templates = slope2Templates;
    });
    EXPECT_EQ(WorldItem::get_Current(), world);
    EXPECT_EQ(m_Controller->startGatePrefab, gate);
    EXPECT_FLOAT_EQ(m_Controller->pointsPerUnit, 3.0f);
    // Objects and arrays are compared by pointer. The run uses the world's own arrays and not
    // copies, so a change to one of them would show on both sides.
    EXPECT_EQ(m_Controller->ambientPrefabs, ambient);
    EXPECT_EQ(m_Controller->startDecoration, front);
    EXPECT_FLOAT_EQ(m_Controller->decorationOffsetX, -150.0f);
    EXPECT_EQ(m_Placer->FixedPlacements, fixed);
    EXPECT_EQ(m_Placer->RuleList, mainRules);
    EXPECT_EQ(named->RuleList, namedRules);
    EXPECT_EQ(m_Slope->InitialTemplate, first);
    EXPECT_EQ(m_Slope->Templates, templates);
    EXPECT_EQ(slope2->InitialTemplate, second);
    EXPECT_EQ(slope2->Templates, slope2Templates);
    EXPECT_EQ(placer2->RuleList, placer2Rules);
    ExpectNear(follower->worldOffset, V(1.0f, 2.0f, 3.0f));
    // (The follower has no camera to follow here: it goes again.)
    follower->get_gameObject()->SetActive(false);
    // The static instance is cleared by hand, as the test does not count on the deactivation to do
    // it. This has to happen before the frames at the end of the test run.
    CameraFollow::Statics().Instance = nullptr;
    // The decoration and the child (under the world, reset) are made.
    EXPECT_EQ(CountOf(mrt::GetClass<PlacementRule>()), rules + 2);
    EXPECT_EQ(reveal->FillDelay, 0.75f);
    EXPECT_EQ(reveal->FillDuration, 0.25f);
    ASSERT_NE(world->Marker, nullptr);
    EXPECT_EQ(world->Marker->get_transform()->get_parent(), world->get_transform());
    EXPECT_TRUE(world->IsConfigured());
    EXPECT_FALSE(WorldItem::get_Switching());
    // At the title without a run: the run is cleared, the machine boots.
    ASSERT_FALSE(StateProbe::states.empty());
    // The first recorded state is checked, not the last: the restart has to begin with boot. The
    // machine then has to find its own way back to the title.
    EXPECT_EQ(StateProbe::states.front(), S::kStateBoot);
    EXPECT_TRUE(RunUntil(S::kStateTitle, 2.0));
}

TEST_F(SelectionTest, AMarkerIsHiddenWhileSwitchingAndAPrefabWithoutOneEndsTheConfiguration)
{
    ReachTitle();
    RevealEffect* reveal = AddReveal();
    // Shows that nothing else hides markers at this point, so the hidden marker below is due to
    // the switching flag alone.
    ASSERT_TRUE(SlopeMarker::CanShow());
    WorldItem::Statics().Switching = true;
    WorldItem* switched = Add<WorldItem>("Switched", [&](WorldItem* w) {
        SceneSettings(w);
        w->MarkerPrefab = MarkerPrefab("M1");
    });
    ASSERT_NE(switched->Marker, nullptr);
    EXPECT_FALSE(switched->Marker->get_IsShown()) << "made hidden while switching";
    // Adding the first world restarted the flow. It must settle at the title before the states are
    // cleared, or its late changes would be counted against the second world.
    ASSERT_TRUE(RunUntil(S::kStateTitle, 2.0));

    StateProbe::states.clear();
    QE::GameObject* decoration = Add<PlacementRule>("Scenery")->get_gameObject();
    const int64_t rules = CountOf(mrt::GetClass<PlacementRule>());
    // The fields of this world show where the configuration stops. Points per unit and the
    // decoration come before the marker step and take effect. The reveal settings and the resumed
    // game flow come after it and must not, because the prefab has no marker component.
    WorldItem* plain = Add<WorldItem>("Plain", [&](WorldItem* w) {
        SceneSettings(w);
        w->MarkerPrefab = MarkerPrefab("NoMarker", false);
        w->DecorationPrefab = decoration;
        w->RevealFillDelay = 9.0f;
        w->PointsPerUnit = 2.0f;
    });
    EXPECT_EQ(plain->Marker, nullptr);
    EXPECT_FALSE(plain->IsConfigured());
    EXPECT_FLOAT_EQ(m_Controller->pointsPerUnit, 2.0f) << "the settings before the marker are copied";
    EXPECT_EQ(CountOf(mrt::GetClass<PlacementRule>()), rules + 1) << "the decoration step ran";
    // The delay of 9 was picked to be unlike the effect's own value, so finding it here would
    // prove that the reveal step had run.
    EXPECT_NE(reveal->FillDelay, 9.0f) << "no reveal settings";
    EXPECT_TRUE(StateProbe::states.empty()) << "no change of the game flow";
    EXPECT_EQ(m_Controller->State, S::kStateTitle);
}

TEST_F(SelectionTest, AWorldResumesTheFlowByTheControllersStateAndRunDistance)
{
    // One row of the table: the controller's state and run distance when the world arrives, the
    // last state recorded once it is configured, and whether the run is left on the way.
    struct Case
    {
        int32_t state;
        float distance;
        int32_t after;
        bool leaves;
    };
    ReachTitle();
    // With a distance of 5, an open menu goes back to the title and keeps the run, while play is
    // left once and boots. With a distance of 0, the menu is also left and boots, but the title
    // boots without leaving. So neither the state nor the distance decides alone.
    for (const Case& c : {Case{S::kStateMenu, 5.0f, S::kStateTitle, false}, Case{S::kStatePlaying, 5.0f, S::kStateBoot, true},
                          Case{S::kStateMenu, 0.0f, S::kStateBoot, true}, Case{S::kStateTitle, 0.0f, S::kStateBoot, false}})
    {
        if (c.state == S::kStateMenu)
            m_Controller->SetMenuOpen(true);
        // The state is written directly, so no transition runs for it. Opening the menu before
        // this prepares the menu itself for the menu cases.
        m_Controller->State = c.state;
        m_Controller->runDistance = c.distance;
        // Must come after the setup of the case, since opening the menu may record states of its
        // own.
        StateProbe::states.clear();
        Add<WorldItem>("World", [&](WorldItem* w) {
            SceneSettings(w);
            w->MarkerPrefab = MarkerPrefab("M");
        });
        // A hard assertion, because reading the last element of an empty vector is undefined.
        ASSERT_FALSE(StateProbe::states.empty()) << c.state;
        EXPECT_EQ(StateProbe::states.back(), c.after) << c.state << " " << c.distance;
        EXPECT_EQ(std::count(StateProbe::states.begin(), StateProbe::states.end(), int32_t(S::kStateLeave)),
                  c.leaves ? 1 : 0)
            << c.state << " " << c.distance;
        // Brings the flow back to the title so that the next case starts from the same place.
        ASSERT_TRUE(RunUntil(S::kStateTitle, 3.0));
    }
}

TEST_F(SelectionTest, TheSelectedRecordIsTheWorldsVariantOfTheCurrentCharacterByName)
{
    CharacterItem* other = Add<CharacterItem>("Other", nullptr, false);
    // A different object with the same name as the current character. If the lookup compared
    // pointers, neither entry would match and the result would be the character itself.
    CharacterItem* namesake = Add<CharacterItem>("Skier", nullptr, false);
    CharacterItem* variantA = Add<CharacterItem>("VariantA", nullptr, false);
    CharacterItem* variantB = Add<CharacterItem>("VariantB", nullptr, false);
    ASSERT_EQ(CharacterItem::get_Current(), m_Character);
    EXPECT_EQ(m_World->GetCharacterVariant(), m_Character) << "no variants";
    // The entry that does not match is added first, so a lookup that simply took the first entry
    // would return VariantA and fail.
    for (auto [key, variant] : {std::pair{other, variantA}, std::pair{namesake, variantB}})
    {
        auto* entry = static_cast<CharacterVariant*>(mrt::ObjectNew(mrt::GetClass<CharacterVariant>()));
        entry->Character = key;
        entry->Variant = variant;
        ListAdd(m_World->CharacterVariants, entry);
    }
    EXPECT_EQ(m_World->GetCharacterVariant(), variantB) << "the entry whose character has the current one's name";
    // Index 1 is the entry of the namesake. What remains is an entry for another character, so the
    // lookup falls back to the current character although the list is not empty.
    ListRemoveAt(m_World->CharacterVariants, 1);
    EXPECT_EQ(m_World->GetCharacterVariant(), m_Character);
    // A world without packs is available without a download.
    EXPECT_TRUE(m_World->IsContentAvailable());
}

TEST_F(SelectionTest, TheCharacterMarkerNeedsTwoUnlockedCharacters)
{
    ReachTitle();
    // The group has two characters but just one is unlocked. The item added next is not in the
    // group, so it does not make up the second one.
    Group(GameLiterals::kCharactersGroupName, {m_Character, Locked<CharacterItem>("Locked")});
    CharacterItem* lone = Add<CharacterItem>("Lone", [&](CharacterItem* c) { c->MarkerPrefab = MarkerPrefab("CM"); });
    EXPECT_EQ(lone->Marker, nullptr);

    Group(GameLiterals::kCharactersGroupName, {});
    // Without this, the next group would be appended behind the earlier ones of the same name. Now
    // the manager's new array holds the one group with two unlocked characters.
    m_Groups.clear();
    Group(GameLiterals::kCharactersGroupName, {m_Character, Add<CharacterItem>("Second", nullptr, false)});
    // The anchor is added to the offset (6, -1, 1): x is 6 + 1 = 7 and z is 1 + 0 = 1. The sum for
    // y would be 19, but the marker is then stood on the slope at height 0. The large y makes a
    // missing placement obvious.
    m_World->CharacterMarkerAnchor = V(1.0f, 20.0f, 0.0f);
    CharacterItem* paired = Add<CharacterItem>("Paired", [&](CharacterItem* c) { c->MarkerPrefab = MarkerPrefab("CM2"); });
    ASSERT_NE(paired->Marker, nullptr);
    const QE::Vector3 at = paired->Marker->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 7.0f) << "offset (6, -1, 1) plus the world's anchor";
    EXPECT_FLOAT_EQ(at.z, 1.0f);
    EXPECT_TRUE(paired->Marker->IsPlaced);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f) << "stood on the slope";
    EXPECT_EQ(paired->Marker->get_IsShown(), SlopeMarker::CanShow());
}

TEST_F(SelectionTest, ClickingTheWorldMarkerWithNoOtherWorldOpensTheWorldPopup)
{
    ReachTitle();
    // The other world is locked, which leaves the click nothing to switch to. The selection
    // therefore stays at index 0 and the popup opens instead.
    ItemGroup* worlds = Group(GameLiterals::kWorldsGroupName, {m_World, Locked<WorldItem>("Locked")});
    Add<MissionManager>("Unused", nullptr, false);
    PopupManager* popups = PopupManager::get_Instance();
    // The item kind has a title and a page.
    popups->KindTitles = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 4);
    // Four titles cover the kinds 0 to 3, so the kind 3 used below has one.
    for (int i = 0; i < 4; ++i)
        popups->KindTitles->Items()[i] = mrt::StringNew("title");
    auto* group = static_cast<PopupPageGroup*>(mrt::ObjectNew(mrt::GetClass<PopupPageGroup>()));
    group->Kind = 3;
    group->Pages = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
    group->Pages->Items()[0] = mrt::StringNew("page");
    popups->PageGroups = mrt::ArrayNewOf<PopupPageGroup*>(mrt::GetClass<PopupPageGroup>(), 1);
    popups->PageGroups->Items()[0] = group;
    m_World->OnMarkerClicked();
    EXPECT_EQ(worlds->get_SelectedIndex(), 0) << "nothing changed";
    EXPECT_EQ(popups->CurrentKind, 3);
    EXPECT_FALSE(popups->get_IsShowing()) << "opened at the user's request";
    // The kind is set as soon as the marker is clicked, but the open state is checked after some
    // frames have run.
    RunFor(0.3);
    EXPECT_TRUE(popups->get_IsOpen());
    EXPECT_FALSE(WorldItem::get_Switching());
}

TEST_F(SelectionTest, AMarkerClickedWithoutItsItemGroupSaysSoOnceAndSwitchesNothing)
{
    ReachTitle();
    ASSERT_EQ(ItemManager::get_Instance()->FindGroup(mrt::StringNew(GameLiterals::kWorldsGroupName)), nullptr);
    const int32_t state = m_Controller->State;
    // The lookup in the assertion above logs a line itself, so the log has to be cleared after it
    // and before the clicks.
    scenetest::ClearLog();
    m_World->OnMarkerClicked();
    m_Character->OnMarkerClicked();
    EXPECT_FALSE(WorldItem::get_Switching());
    EXPECT_EQ(m_Controller->State, state);
    EXPECT_EQ(WorldItem::get_Current(), m_World);
    std::vector<std::string> messages;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        messages.push_back(entry.message);
    // The item manager's own line for the lookup, then the marker's.
    const std::string notFound = GameLiterals::kItemGroupNotFound;
    const std::string missing = GameLiterals::kMarkerGroupMissing;
    // The whole list is compared, so a repeated, extra or reordered line fails as well. The world
    // is clicked before the character, and each click gives two lines: first the failed lookup,
    // then the marker's own with the item's name.
    EXPECT_EQ(messages, (std::vector<std::string>{notFound + GameLiterals::kWorldsGroupName,
                                                  missing + GameLiterals::kWorldsGroupName + ": World",
                                                  notFound + GameLiterals::kCharactersGroupName,
                                                  missing + GameLiterals::kCharactersGroupName + ": Skier"}));
}

TEST_F(SelectionTest, TheMarkersShowOnlyWhenNothingCoversTheTitle)
{
    ReachTitle();
    Group(GameLiterals::kCharactersGroupName, {m_Character, Add<CharacterItem>("Second", nullptr, false)});
    // Both items are already active when they get their prefabs, so no marker exists yet. The
    // world's is made by the explicit Configure below, the character's by a refresh while the flow
    // returns to the title.
    m_Character->MarkerPrefab = MarkerPrefab("CM");
    m_World->MarkerPrefab = MarkerPrefab("WM");
    // Leaves the marker prefab assigned above in place, and gives Configure the scene's own values
    // to copy back.
    SceneSettings(m_World);
    m_World->Configure();
    ASSERT_TRUE(RunUntil(S::kStateTitle, 3.0));
    ASSERT_NE(m_World->Marker, nullptr);
    ASSERT_NE(m_Character->Marker, nullptr) << "made by the refresh once two characters are unlocked";
    EXPECT_TRUE(m_World->Marker->get_IsShown());
    EXPECT_TRUE(m_Character->Marker->get_IsShown());

    PopupManager* popups = PopupManager::get_Instance();
    popups->IsAutomatic = true;
    EXPECT_FALSE(SlopeMarker::CanShow());
    // CanShow answers from the present conditions, but the markers keep their last visibility
    // until they are refreshed.
    m_Controller->RefreshMarkers();
    EXPECT_FALSE(m_World->Marker->get_IsShown());
    EXPECT_FALSE(m_Character->Marker->get_IsShown());
    popups->IsAutomatic = false;
    // Each covering condition is taken back before the next one is set, so every check of CanShow
    // depends on a single cause.
    m_Controller->openMenuAfterReset = true;
    EXPECT_FALSE(SlopeMarker::CanShow()) << "a deferred menu";
    m_Controller->openMenuAfterReset = false;
    m_Controller->SetHudPanelVisible(true);
    EXPECT_FALSE(SlopeMarker::CanShow()) << "the HUD panel";
    m_Controller->SetHudPanelVisible(false);
    m_Controller->RefreshMarkers();
    EXPECT_TRUE(m_World->Marker->get_IsShown());
}

TEST_F(SelectionTest, TheSlopeMarkersShowAndHideEffectsAndItsIndicatorRequest)
{
    ReachTitle();
    QE::GameObject* showEffect = Add<SpawnDescriptor>("ShowEffect", nullptr, false)->get_gameObject();
    QE::GameObject* hideEffect = Add<SpawnDescriptor>("HideEffect", nullptr, false)->get_gameObject();
    QE::GameObject* indicator = Add<SpawnDescriptor>("Indicator", nullptr, false)->get_gameObject();
    // The marker starts at height 3, above the slope, so that the placement at the end of the test
    // is a visible move to 0. The effect prefabs carry a SpawnDescriptor, which lets their copies
    // be counted.
    SlopeMarker* marker = Add<SlopeMarker>("Marker", [&](SlopeMarker* m) {
        m->get_transform()->set_position(V(5.0f, 3.0f, 0.0f));
        m->ShowEffectPrefab = showEffect;
        m->HideEffectPrefab = hideEffect;
        m->Indicator = indicator;
    });
    const int64_t effects = CountOf(mrt::GetClass<SpawnDescriptor>());
    marker->SetShown(false);
    EXPECT_EQ(marker->get_SpawnedObject(), nullptr) << "hiding a hidden marker spawns nothing";

    marker->SetIndicatorState(true, false);
    EXPECT_FALSE(indicator->get_activeInHierarchy()) << "only stored while hidden";
    marker->SetShown(true);
    QE::GameObject* shown = marker->get_SpawnedObject();
    ASSERT_NE(shown, nullptr);
    // Showing a marker that is already shown must change nothing: the spawned object stays the
    // same one and the count rises by one in total, not two.
    marker->SetShown(true);
    EXPECT_EQ(marker->get_SpawnedObject(), shown);
    EXPECT_EQ(CountOf(mrt::GetClass<SpawnDescriptor>()), effects + 1) << "one show effect";
    EXPECT_TRUE(indicator->get_activeInHierarchy()) << "the stored request applies once shown";

    marker->SetShown(false);
    EXPECT_NE(marker->get_SpawnedObject(), shown) << "the hide effect replaces the show effect";
    EXPECT_FALSE(indicator->get_activeInHierarchy());

    // It clicks only while shown at the title.
    marker->clickSound = NewSound(NewClip());
    QE::AudioSource* effectsSource = GameAudioManager::get_Instance()->EffectsSource;
    // Reads the number of one-shot sounds from the native audio source behind the script wrapper.
    // A click that is accepted plays one, so the number tells whether a touch counted.
    auto shots = [&] { return static_cast<AudioSource*>(static_cast<Object*>(effectsSource->m_CachedPtr))->GetOneShotCount(); };
    const int before = shots();
    // The touch handler is called directly, without a hit test, so a refusal comes from the
    // marker's own conditions.
    MenuButton::CallOnTouchDown(marker, V(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shots(), before) << "hidden";
    marker->SetVisible(true);
    m_Controller->State = S::kStatePlaying;
    MenuButton::CallOnTouchDown(marker, V(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shots(), before) << "outside the title";
    // Now both conditions hold, visible and at the title, and exactly one sound is added. The two
    // refused touches before differed from this one in a single condition each.
    m_Controller->State = S::kStateTitle;
    MenuButton::CallOnTouchDown(marker, V(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shots(), before + 1);
    EXPECT_FALSE(marker->pressed);
    marker->SetVisible(false);

    // The refresh stands it on the slope first.
    EXPECT_FALSE(marker->IsPlaced);
    // Moves the marker from height 3 down to the slope at 0 and sets its placed flag. Visibility
    // is compared with CanShow afterwards, since the refresh also decides that.
    marker->UpdateMarker();
    EXPECT_TRUE(marker->IsPlaced);
    EXPECT_NEAR(marker->get_transform()->get_position().y, 0.0f, 1e-4f);
    EXPECT_EQ(marker->get_IsShown(), SlopeMarker::CanShow());
}

TEST_F(SelectionTest, TheRevealFillWaitsForTheTitleAndAReplayNeedsAFinishedReveal)
{
    ReachTitle();
    // Writes the two reveal properties straight into the native material. The fill level begins at
    // 0, so the 0.05 read later can only have been set by the effect.
    auto materialWithFill = [&]() {
        Quarn::Material* material = Produce<Quarn::Material>();
        material->GetSavedProperties().m_Floats[FastPropertyName(
            QE::Shader::PropertyToID(mrt::StringNew(GameLiterals::kRevealFillProperty)))] = 0.0f;
        material->GetSavedProperties().m_Colors[FastPropertyName(
            QE::Shader::PropertyToID(mrt::StringNew(GameLiterals::kRevealColorProperty)))] = {1.0f, 1.0f, 1.0f, 1.0f};
        return Wrap<QE::Material>(material);
    };
    // Makes a tracked object with a mesh renderer and a material of its own. Fill and fade must
    // not share a material, or a change to one would show in the level read from the other.
    auto renderer = [&](const char* name) {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->AddComponent<QE::MeshFilter>();
        QE::Renderer* r = wrapper->AddComponent<QE::MeshRenderer>();
        r->set_material(materialWithFill());
        return r;
    };
    QE::Renderer* fill = renderer("Fill");
    QE::Renderer* fade = renderer("Fade");
    mrt::String* fillName = mrt::StringNew(GameLiterals::kRevealFillProperty);
    auto level = [&] {
        return static_cast<Quarn::Material*>(fill->get_sharedMaterial()->m_CachedPtr)
            ->GetFloat(FastPropertyName(QE::Shader::PropertyToID(fillName)));
    };

    // Set before the effect is added, so that the fill delay cannot begin to count yet.
    m_Controller->State = S::kStatePlaying;
    RevealEffect* reveal = Add<RevealEffect>("Reveal", [&](RevealEffect* r) {
        r->FillRenderer = fill;
        r->FadeRenderer = fade;
        r->FadeDuration = 0.1f;
        r->FillDelay = 0.5f;
        r->FillDuration = 0.2f;
    });
    RunFor(0.1);
    EXPECT_FLOAT_EQ(level(), 0.05f) << "reset to the start value";
    // The reveal has not finished, so this call is expected to have no effect; the same call at
    // the end of the test does restart it.
    reveal->Replay();
    EXPECT_FALSE(reveal->get_Done());
    reveal->Go();
    RunFor(0.3);
    ASSERT_TRUE(reveal->get_Done());
    // Delay and duration of the fill add up to 0.5 + 0.2 = 0.7. Waiting 2.0 is far longer, so only
    // the playing state can be holding the fill back.
    RunFor(2.0);
    EXPECT_FLOAT_EQ(level(), 0.05f) << "no fill during a run";

    m_Controller->State = S::kStateTitle;
    // Time at the title adds up over the next waits. At 0.4 the delay of 0.5 still runs and the
    // level is 0.05. At 0.6 the fill is about halfway and the level has risen. At 0.9 it is past
    // 0.7, so the fill is over and its renderer is off.
    RunFor(0.4);
    EXPECT_FLOAT_EQ(level(), 0.05f) << "the fill delay counts from the title";
    RunFor(0.2);
    EXPECT_GT(level(), 0.05f);
    RunFor(0.3);
    EXPECT_FALSE(static_cast<::Renderer*>(fill->m_CachedPtr)->GetEnabled()) << "the fill ends with its renderer off";
    reveal->Replay();
    EXPECT_TRUE(static_cast<::Renderer*>(fill->m_CachedPtr)->GetEnabled()) << "a replay starts from the reset state";
    EXPECT_FLOAT_EQ(level(), 0.05f);
}

TEST_F(SelectionTest, TheCompanionRunsFromPlayToTheEndAndCatchesUpOnce)
{
    Player* replacementPrefab = AddPlayer(V(-60.0f, 5.0f));
    replacementPrefab->get_gameObject()->set_name(mrt::StringNew("Replacement"));
    CompanionItem* companion = Add<CompanionItem>("Companion", nullptr, false);
    companion->Prefab = m_PlayerPrefab;
    ListAdd(companion->Replacements, replacementPrefab);
    // The companion is kept inactive until its prefab and replacement are set and the controller
    // exists, and it is activated before play starts, when it spawns its player.
    AddController();
    companion->get_gameObject()->SetActive(true);
    ReachPlaying();
    Player* second = PlayerRegistry::Get(1);
    ASSERT_NE(second, nullptr) << "spawned as player 1 when play starts";
    EXPECT_NEAR(second->get_transform()->get_position().x, 50.0f, 1e-3f);

    CameraFollow* follower = Add<CameraFollow>("Follower");
    // Disabled so that the test drives the companion by its own calls of Update and can check the
    // result after each one.
    companion->set_enabled(false);
    // The player is put at x 40 and the follower at 200, a gap of 160. The catch-up moves the
    // player to 200 - 100 = 100 and swaps it for the replacement. The first position of 50 differs
    // from both numbers, so a player left where it was would be noticed.
    second->body->Teleport(40.0f, 0.5f, 0.0f);
    follower->get_transform()->set_position(V(200.0f, 0.0f, -10.0f));
    companion->Update();
    Player* replaced = PlayerRegistry::Get(1);
    ASSERT_NE(replaced, second) << "replaced after the catch-up";
    EXPECT_EQ(companion->Replacement, replaced);
    EXPECT_NEAR(replaced->get_transform()->get_position().x, 100.0f, 1e-3f) << "moved to 100 behind";
    companion->Update();
    EXPECT_EQ(PlayerRegistry::Get(1), replaced) << "the replacement is not replaced";

    // Enabled again before the run is left, so that the companion is in its normal state when its
    // player has to go.
    companion->set_enabled(true);
    m_Controller->ExitRun(0);
    EXPECT_EQ(PlayerRegistry::Get(1), nullptr) << "gone when the run is left";
    follower->get_gameObject()->SetActive(false);
    // The static instance would otherwise still point at this test's follower when the next test
    // begins.
    CameraFollow::Statics().Instance = nullptr;
}
} // namespace

namespace
{
TEST_F(SelectionTest, AWorldWithoutATextureSetTakesThePreviousWorldsSetOff)
{
    ReachTitle();
    TextureSetSwitcher* switcher = Add<TextureSetSwitcher>("Styles");
    auto* set = QE::ScriptableObject::CreateInstance<TextureSet>();
    switcher->ApplyTextureSet(set);
    ASSERT_EQ(switcher->CurrentSet, set);
    // The scene's settings include no texture set, so this world has none to apply and the one in
    // use must be dropped. It has no marker prefab either, and the set is taken off all the same.
    Add<WorldItem>("Bare", [&](WorldItem* w) { SceneSettings(w); });
    EXPECT_EQ(switcher->CurrentSet, nullptr);
    // Clears the static pointer to this test's switcher, so that worlds added by later tests do
    // not reach it.
    TextureSetSwitcher::Statics().Instance = nullptr;
}
} // namespace
