// The stored form of the interface widgets: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "MenuTestSupport.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/DistanceLabel.h"
#include "game/frontend/menus/ItemButton.h"
#include "game/frontend/menus/MultiplierDisplay.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/PursuerWarning.h"
#include "game/frontend/menus/NoticeQueue.h"
#include "game/frontend/menus/RealtimeAnimation.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "tests/game/GameTestSupport.h"

namespace menutest
{
namespace
{
using gametest::Fields;
using gametest::ScriptFields;

using SerializedFieldTest = MenuTest;

// Compares names, types and order, since a field that is added, dropped or moved changes the
// stored form. In these lists a flag is stored as UInt8, an array as vector and a reference to an
// object as PPtr with the class name.
TEST_F(SerializedFieldTest, ButtonsAndPanelsInOrder)
{
    const Fields button = {{"hitOffset", "Vector3f"},        {"hitHalfWidth", "float"},
                           {"hitHalfHeight", "float"},       {"clickSound", "PPtr<$SoundAsset>"},
                           {"isBackButton", "UInt8"},        {"isAltBackButton", "UInt8"},
                           {"order", "int"},                 {"effectTarget", "PPtr<$Transform>"},
                           {"renderers", "vector"}};
    // The dialog is a button with one field more: the inherited fields come first, in their own
    // order, and its own follow.
    Fields dialog = button;
    dialog.emplace_back("panel", "PPtr<$MenuPanel>");
    EXPECT_EQ(ScriptFields(*Behaviour(Script<DialogPanel>(Track(NewGameObject("Dialog"))))), dialog);

    const Fields panel = {{"ShownPoint", "Vector3f"},  {"HiddenPoint", "Vector3f"},         {"ShowDuration", "float"},
                          {"HideDuration", "float"},   {"ShowSound", "PPtr<$SoundAsset>"},  {"HideSound", "PPtr<$SoundAsset>"},
                          {"StartMode", "int"},        {"DestroyOnHide", "UInt8"},          {"KeepActive", "UInt8"}};
    MenuPanel* menuPanel = Script<MenuPanel>(Track(NewGameObject("Panel")));
    EXPECT_EQ(ScriptFields(*Behaviour(menuPanel)), panel);
    // Script() hands back a panel that nothing has loaded values into, so these are the defaults
    // of the class.
    EXPECT_EQ(menuPanel->StartMode, 1);
    EXPECT_EQ(menuPanel->ShowDuration, 1.0f);
    // The flag is set from the start but is missing from the list above: it is run-time state and
    // must stay out of the stored fields.
    EXPECT_TRUE(menuPanel->DeferredActionArmed);

    const Fields notices = {{"panel", "PPtr<$MenuPanel>"},          {"iconRenderers", "vector"},
                            {"iconSounds", "vector"},               {"label", "PPtr<$ShadowText>"},
                            {"labelObject", "PPtr<$GameObject>"},    {"displayTime", "float"}};
    NoticeQueue* queue = Script<NoticeQueue>(Track(NewGameObject("Notices")));
    EXPECT_EQ(ScriptFields(*Behaviour(queue)), notices);
    EXPECT_EQ(queue->displayTime, 3.0f);
    // Also run-time state. -1 is no index into the icon arrays, so it cannot be taken for an icon
    // already shown.
    EXPECT_EQ(queue->lastIcon, -1);
}

// Checks two widgets with long lists. The drawer's list is put together from the fields it
// inherits and those it adds, so a mismatch near the front points to a base class and one further
// back to the drawer itself.
TEST_F(SerializedFieldTest, PopupViewerAndDrawerInOrder)
{
    // (The viewer's page groups are records of the game's image, which this
    // harness does not load as an assembly: its other fields are checked.)
    const Fields popups = {{"TitleText", "PPtr<$ShadowText>"},         {"KindTitles", "vector"},
                           {"PageRenderer", "PPtr<$Renderer>"},         {"PreviousButton", "PPtr<$MenuButton>"},
                           {"NextButton", "PPtr<$MenuButton>"},         {"CloseButton", "PPtr<$MenuButton>"},
                           {"CloseButtonSound", "PPtr<$SoundAsset>"},   {"Panel", "PPtr<$MenuPanel>"},
                           {"PageDotPrefab", "PPtr<$PageDotButton>"},   {"DotRowPosition", "Vector3f"},
                           {"DotSpacing", "float"},                     {"ScheduleDelay", "float"},
                           {"NewsPopups", "vector"},                    {"DuePromptPrefab", "PPtr<$RatePrompt>"},
                           {"CloudNoticePrefab", "PPtr<$NoticePrompt>"}};
    PopupManager* viewer = Script<PopupManager>(Track(NewGameObject("Popups")));
    EXPECT_EQ(ScriptFields(*Behaviour(viewer)), popups);
    // Defaults are checked apart from the list, because the list holds only names and types and
    // would not notice a changed value.
    EXPECT_EQ(viewer->DotSpacing, 1.0f);
    EXPECT_EQ(viewer->ScheduleDelay, 5.0f);

    // The first nine entries are the button's fields from the test above. The six from OnObject to
    // OffMaterial follow them, still ahead of the drawer's own.
    Fields drawer = {{"hitOffset", "Vector3f"},        {"hitHalfWidth", "float"},
                     {"hitHalfHeight", "float"},       {"clickSound", "PPtr<$SoundAsset>"},
                     {"isBackButton", "UInt8"},        {"isAltBackButton", "UInt8"},
                     {"order", "int"},                 {"effectTarget", "PPtr<$Transform>"},
                     {"renderers", "vector"},          {"OnObject", "PPtr<$GameObject>"},
                     {"OffObject", "PPtr<$GameObject>"}, {"RendererA", "PPtr<$Renderer>"},
                     {"RendererB", "PPtr<$Renderer>"}, {"OnMaterial", "PPtr<$Material>"},
                     {"OffMaterial", "PPtr<$Material>"}};
    const Fields own = {{"hiddenPoint", "Vector3f"},         {"closedPoint", "Vector3f"},
                        {"openOffset", "Vector3f"},          {"slideDuration", "float"},
                        {"openSound", "PPtr<$SoundAsset>"},  {"closeSound", "PPtr<$SoundAsset>"},
                        {"buttonPrefabs", "vector"},         {"firstSlot", "Vector3f"},
                        {"slotStep", "Vector3f"},            {"endCap", "PPtr<$Transform>"},
                        {"endCapGap", "Vector3f"},           {"openMargin", "Vector3f"},
                        {"badge", "PPtr<$Renderer>"},        {"badgeClosedPosition", "Vector3f"},
                        {"badgeOpenPosition", "Vector3f"}};
    // The drawer's own fields go to the end, as the comparison is by position: the same entries in
    // another order would fail.
    drawer.insert(drawer.end(), own.begin(), own.end());
    MenuDrawer* tray = Script<MenuDrawer>(Track(NewGameObject("Drawer")));
    EXPECT_EQ(ScriptFields(*Behaviour(tray)), drawer);
    // The state is not in the list, so a new drawer starts closed whatever its stored settings
    // are.
    EXPECT_EQ(tray->state, MenuDrawer::kClosed);
    EXPECT_FLOAT_EQ(tray->slotStep.x, -1.5f);
    EXPECT_FLOAT_EQ(tray->openMargin.x, -2.0f);
}

TEST_F(SerializedFieldTest, LabelsBannerAndAnimationInOrder)
{
    const Fields label = {{"shadowOffset", "Vector3f"}, {"shadowMaterial", "PPtr<$Material>"}, {"text", "string"}};
    EXPECT_EQ(ScriptFields(*Behaviour(Script<ShadowText>(Track(NewGameObject("Label"))))), label);

    // The banner's timers and its series count, which change while it runs, have no place here.
    // unusedValue does: without it labelText and bonusText would each move up by one place in the
    // stored form.
    const Fields banner = {{"scoreText", "PPtr<$TextMesh>"}, {"baseColor", "ColorRGBA"},       {"flashColor", "ColorRGBA"},
                           {"flashDuration", "float"},      {"holdTime", "float"},            {"bonusBasePosition", "Vector3f"},
                           {"bonusFlyOffset", "Vector3f"},  {"unusedValue", "int"},           {"labelText", "PPtr<$TextMesh>"},
                           {"bonusText", "PPtr<$TextMesh>"}};
    ScoreBanner* scores = Script<ScoreBanner>(Track(NewGameObject("Banner")));
    EXPECT_EQ(ScriptFields(*Behaviour(scores)), banner);
    // The value is part of the stored form too, so its default of 12 is held fixed like that of a
    // field in use.
    EXPECT_EQ(scores->unusedValue, 12);

    // Only the two clip names are stored; whether the popup is shown and which clip is playing are
    // run-time state.
    const Fields animation = {{"showClip", "string"}, {"hideClip", "string"}};
    EXPECT_EQ(ScriptFields(*Behaviour(Script<RealtimeAnimation>(Track(NewGameObject("Popup"))))), animation);
    // This test runs on the plain menu fixture, whose tear-down is not the animation's own, so it
    // clears the class-wide instance itself. The pointer would otherwise outlive the popup.
    RealtimeAnimation::Statics().instance = nullptr;

    GameController* controller = Script<GameController>(Track(NewGameObject("Controller")));
    // The controller's list is built in three parts that must stay in this order: the mixed
    // settings here, then a run of panel lists, then the fields after them.
    Fields settings = {{"worldMode", "int"},
                       {"managerPrefab", "PPtr<$GameObject>"},
                       {"ambientPrefabs", "vector"},
                       {"startGatePrefab", "PPtr<$GameObject>"},
                       {"ambientDelayMin", "float"},
                       {"ambientDelayMax", "float"},
                       {"leaveDelay", "float"},
                       {"bestMarker", "PPtr<$PlacementRule>"},
                       {"highScoreKey", "string"},
                       {"pointsPerUnit", "float"},
                       {"pointsPerBonus", "float"},
                       {"coinsPerBonus", "int"},
                       {"step", "int"},
                       {"maxStep", "int"},
                       {"startGear", "PPtr<$GearItem>"},
                       {"finishFormPrefab", "PPtr<$Player>"},
                       {"startDecoration", "PPtr<$GameObject>"},
                       {"decorationOffsetX", "float"},
                       {"startDecorations", "vector"},
                       {"interfaceCamera", "PPtr<$Camera>"},
                       {"interfaceMask", "BitField"},
                       {"worldMask", "BitField"},
                       {"focusMask", "BitField"},
                       {"focusOverlay", "PPtr<$Renderer>"},
                       {"focusFadeTime", "float"},
                       {"scoreDisplay", "PPtr<$ScoreBanner>"},
                       {"activateOnAwake", "PPtr<$GameObject>"},
                       {"resultsDialog", "PPtr<$DialogPanel>"},
                       {"runOverDelay", "float"},
                       {"goalReviewPrefab", "PPtr<$RankScreen>"},
                       {"hudPrefab", "PPtr<$HighScoreScreen>"},
                       {"overlayPrefabA", "PPtr<$MenuPanel>"},
                       {"overlayPrefabB", "PPtr<$MenuPanel>"},
                       {"overlayPrefabC", "PPtr<$GameObject>"},
                       {"overlayPrefabD", "PPtr<$GameObject>"},
                       {"menuScreenPrefab", "PPtr<$ShopScreen>"},
                       {"popupPrefab", "PPtr<$PopupManager>"},
                       {"resultsPrefab", "PPtr<$NameEntryPanel>"},
                       {"goalPanelTime", "float"},
                       {"titleObject", "PPtr<$TitleObject>"},
                       {"titleScreen", "PPtr<$MenuDrawer>"},
                       {"bonusDisplay", "PPtr<$GameObject>"},
                       {"bonusPanel", "PPtr<$MenuPanel>"},
                       {"titleButton", "PPtr<$Transform>"},
                       {"pauseButton", "PPtr<$Transform>"},
                       {"pulseButtonA", "PPtr<$GameObject>"},
                       {"pulseButtonB", "PPtr<$GameObject>"},
                       {"pulseButtonAOn", "UInt8"},
                       {"pulseButtonBOn", "UInt8"}};
    // These sixteen fields follow each other and are all arrays, so only their names are spelled
    // out. A new array belongs at its place in this row, not simply at the end.
    for (const char* list : {"bootPanels", "sharedPanels", "menuPanels", "titlePanels", "titleFollowUpPanels",
                             "runStartHidden", "playPanels", "playPanelsAlt", "playHidden", "pausePanels", "pauseHidden",
                             "runOverPanels", "runOverHidden", "summaryPanels", "summaryHidden", "leavingHidden"})
        settings.emplace_back(list, "vector");
    // The remaining fields have mixed types again and are appended one by one after the arrays.
    for (const Fields::value_type& field : Fields{{"pauseFadeStart", "float"},
                                                  {"pauseFadeTime", "float"},
                                                  {"runStartSound", "PPtr<$SoundAsset>"},
                                                  {"titleMusic", "PPtr<$SoundAsset>"},
                                                  {"runMusic", "PPtr<$SoundAsset>"},
                                                  {"runOverJingles", "vector"},
                                                  {"hideOnAwake", "PPtr<$GameObject>"},
                                                  {"hideRenderers", "UInt8"},
                                                  {"hideRendererRoots", "vector"}})
        settings.push_back(field);
    const Fields stored = ScriptFields(*Behaviour(controller));
    // An ASSERT and not an EXPECT: the loop below counts by the stored fields and indexes the
    // expected ones, so with one stored field too many it would read past the end of settings.
    ASSERT_EQ(stored.size(), settings.size());
    // Compared one at a time so that a failure gives the index of the field. After a field in the
    // wrong place the first index reported is the one to look at.
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], settings[i]) << "field " << i;
    // The slots are not in the list: the array of ten is there without any stored data.
    EXPECT_EQ(controller->dragSlots->Length(), 10u);
}
// Covers the widgets shown during a run. Each is made on an object that is off, so that the
// defaults read below are those of the class and not values that a start message has already
// changed.
TEST_F(SerializedFieldTest, HudWidgetsInOrderWithTheirDefaults)
{
    // On an object that stays off, so that no message runs.
    auto inert = [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        // The argument only carries the widget's type: callers pass a null pointer of that type,
        // which is not dereferenced, and T is taken from it.
        Quarn::GameObject& object = Track(NewGameObject("Widget"));
        auto* wrapper = Wrap<QE::GameObject>(&object);
        // This has to come before AddComponent: on an active object the new widget would get its
        // first messages at once.
        wrapper->SetActive(false);
        return wrapper->AddComponent<T>();
    };
    PursuerWarning* warning = inert(static_cast<PursuerWarning*>(nullptr));
    Fields expected = {{"hiddenPoint", "Vector3f"}, {"shownPoint", "Vector3f"}};
    // A row of float fields, given by name only. The loops and the single entries between them
    // follow the stored order, so entries cannot be regrouped by type.
    for (const char* name : {"slideDuration", "farDistance", "nearDistance", "dangerDistance", "nearScale",
                             "dangerEdgeScale", "pulseMinScale", "pulseMaxScale", "pulseSpeed"})
        expected.emplace_back(name, "float");
    expected.emplace_back("warningObject", "PPtr<$GameObject>");
    expected.emplace_back("trembleTarget", "PPtr<$Transform>");
    for (const char* name : {"jitter", "spinJitter", "scaleSmoothing", "distanceSmoothing", "slideCooldown", "startCooldown"})
        expected.emplace_back(name, "float");
    EXPECT_EQ(ScriptFields(*Behaviour(warning)), expected);
    // The three distances step down, 100, 75, 25, from far to near to danger.
    EXPECT_EQ(warning->farDistance, 100.0f);
    EXPECT_EQ(warning->nearDistance, 75.0f);
    EXPECT_EQ(warning->dangerDistance, 25.0f);
    EXPECT_EQ(warning->startCooldown, 5.0f);

    PointsCounter* points = inert(static_cast<PointsCounter*>(nullptr));
    // The list stands in parentheses because the macro would otherwise take the commas between its
    // braces for the ends of arguments.
    EXPECT_EQ(ScriptFields(*Behaviour(points)),
              (Fields{{"totalLabel", "PPtr<$ShadowText>"}, {"gainLabel", "PPtr<$ShadowText>"}, {"panel", "PPtr<$MenuPanel>"},
                      {"panelHoldTime", "float"}, {"gainHoldTime", "float"}, {"gainTweenTime", "float"},
                      {"gainOffset", "Vector3f"}}));
    // -1 differs from a balance of 0, so an empty balance still counts as a change and gets
    // written; it is run-time state and not in the list.
    EXPECT_EQ(points->lastTotal, -1);
    // This default is the 0.5 and 0.25 that the points counter's own test adds to the total's
    // position to get the end point of the gain label.
    tweentest::ExpectNear(points->gainOffset, V(0.5f, 0.25f, 0));

    MultiplierDisplay* multiplier = inert(static_cast<MultiplierDisplay*>(nullptr));
    // The value shown last, current, is left out, as it changes during the run.
    EXPECT_EQ(ScriptFields(*Behaviour(multiplier)),
              (Fields{{"punchTarget", "PPtr<$GameObject>"}, {"label", "PPtr<$ShadowText>"}, {"digitObjects", "vector"},
                      {"levelRenderers", "vector"}, {"levelObjects", "vector"}, {"dropObjects", "vector"},
                      {"minShown", "int"}, {"maxColourAt", "int"}, {"colourLow", "ColorRGBA"}, {"colourHigh", "ColorRGBA"},
                      {"activeMaterial", "PPtr<$Material>"}, {"droppedMaterial", "PPtr<$Material>"},
                      {"panel", "PPtr<$MenuPanel>"}}));
    // The two defaults that the multiplier tests build on: values from 2 up are shown, so digit
    // index 0 stands for 2, and the colour reaches its high end at 12, which puts 7 halfway.
    EXPECT_EQ(multiplier->minShown, 2);
    EXPECT_EQ(multiplier->maxColourAt, 12);

    // Despite its name this widget has none of the button's nine fields: it refers to a separate
    // MenuButton through its button field.
    EXPECT_EQ(ScriptFields(*Behaviour(inert(static_cast<ItemButton*>(nullptr)))),
              (Fields{{"item", "PPtr<$StockItem>"}, {"panel", "PPtr<$MenuPanel>"}, {"usableIcon", "PPtr<$GameObject>"},
                      {"unusableIcon", "PPtr<$GameObject>"}, {"button", "PPtr<$MenuButton>"}, {"iconName", "string"}}));
    // The widget holds a plain TextMesh, where the points and multiplier widgets above refer to a
    // ShadowText.
    EXPECT_EQ(ScriptFields(*Behaviour(inert(static_cast<DistanceLabel*>(nullptr)))),
              (Fields{{"textMesh", "PPtr<$TextMesh>"}, {"step", "int"}, {"showStored", "UInt8"}}));
}
} // namespace
} // namespace menutest
