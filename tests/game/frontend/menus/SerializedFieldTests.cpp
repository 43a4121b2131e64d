// The stored form of the interface widgets: their settings in field order
// after the behaviour's own fields; run-time state is not stored.
#include "MenuTestSupport.h"
#include "game/frontend/menus/DialogPanel.h"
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

TEST_F(SerializedFieldTest, ButtonsAndPanelsInOrder)
{
    const Fields button = {{"hitOffset", "Vector3f"},        {"hitHalfWidth", "float"},
                           {"hitHalfHeight", "float"},       {"clickSound", "PPtr<$SoundAsset>"},
                           {"isBackButton", "UInt8"},        {"isAltBackButton", "UInt8"},
                           {"order", "int"},                 {"effectTarget", "PPtr<$Transform>"},
                           {"renderers", "vector"}};
    Fields dialog = button;
    dialog.emplace_back("panel", "PPtr<$MenuPanel>");
    EXPECT_EQ(ScriptFields(*Behaviour(Script<DialogPanel>(Track(NewGameObject("Dialog"))))), dialog);

    const Fields panel = {{"ShownPoint", "Vector3f"},  {"HiddenPoint", "Vector3f"},         {"ShowDuration", "float"},
                          {"HideDuration", "float"},   {"ShowSound", "PPtr<$SoundAsset>"},  {"HideSound", "PPtr<$SoundAsset>"},
                          {"StartMode", "int"},        {"DestroyOnHide", "UInt8"},          {"KeepActive", "UInt8"}};
    MenuPanel* menuPanel = Script<MenuPanel>(Track(NewGameObject("Panel")));
    EXPECT_EQ(ScriptFields(*Behaviour(menuPanel)), panel);
    EXPECT_EQ(menuPanel->StartMode, 1);
    EXPECT_EQ(menuPanel->ShowDuration, 1.0f);
    EXPECT_TRUE(menuPanel->DeferredActionArmed);

    const Fields notices = {{"panel", "PPtr<$MenuPanel>"},          {"iconRenderers", "vector"},
                            {"iconSounds", "vector"},               {"label", "PPtr<$ShadowText>"},
                            {"labelObject", "PPtr<$GameObject>"},    {"displayTime", "float"}};
    NoticeQueue* queue = Script<NoticeQueue>(Track(NewGameObject("Notices")));
    EXPECT_EQ(ScriptFields(*Behaviour(queue)), notices);
    EXPECT_EQ(queue->displayTime, 3.0f);
    EXPECT_EQ(queue->lastIcon, -1);
}

TEST_F(SerializedFieldTest, LabelsBannerAndAnimationInOrder)
{
    const Fields label = {{"shadowOffset", "Vector3f"}, {"shadowMaterial", "PPtr<$Material>"}, {"text", "string"}};
    EXPECT_EQ(ScriptFields(*Behaviour(Script<ShadowText>(Track(NewGameObject("Label"))))), label);

    const Fields banner = {{"scoreText", "PPtr<$TextMesh>"}, {"baseColor", "ColorRGBA"},       {"flashColor", "ColorRGBA"},
                           {"flashDuration", "float"},      {"holdTime", "float"},            {"bonusBasePosition", "Vector3f"},
                           {"bonusFlyOffset", "Vector3f"},  {"unusedValue", "int"},           {"labelText", "PPtr<$TextMesh>"},
                           {"bonusText", "PPtr<$TextMesh>"}};
    ScoreBanner* scores = Script<ScoreBanner>(Track(NewGameObject("Banner")));
    EXPECT_EQ(ScriptFields(*Behaviour(scores)), banner);
    EXPECT_EQ(scores->unusedValue, 12);

    const Fields animation = {{"showClip", "string"}, {"hideClip", "string"}};
    EXPECT_EQ(ScriptFields(*Behaviour(Script<RealtimeAnimation>(Track(NewGameObject("Popup"))))), animation);
    RealtimeAnimation::Statics().instance = nullptr;

    GameController* controller = Script<GameController>(Track(NewGameObject("Controller")));
    EXPECT_EQ(ScriptFields(*Behaviour(controller)), (Fields{{"interfaceCamera", "PPtr<$Camera>"},
                                                            {"finishFormPrefab", "PPtr<$Player>"},
                                                            {"bonusDisplay", "PPtr<$GameObject>"},
                                                            {"bonusPanel", "PPtr<$MenuPanel>"}}));
    EXPECT_EQ(controller->dragSlots->Length(), 10u);
}
} // namespace
} // namespace menutest
