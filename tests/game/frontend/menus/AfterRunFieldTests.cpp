// The stored form of the screens after a run: their settings in field
// order; run-time state is not stored.
#include "AfterRunTestSupport.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/RankUpScreen.h"
#include "tests/game/GameTestSupport.h"

namespace menutest
{
namespace
{
using gametest::Fields;
using gametest::ScriptFields;

using AfterRunFieldTest = MenuTest;

// Only names, types and order are compared here, not default values. One object carries all four
// components, as each is read on its own and none has to work with the others.
TEST_F(AfterRunFieldTest, ScreensStoreTheirSettingsInOrder)
{
    // A generic lambda keeps each component's static type, so one helper serves four unrelated
    // classes.
    auto fields = [&](auto* component) { return ScriptFields(*Behaviour(component)); };
    QE::GameObject* object = QE::GameObject::New(Str("Fields"));
    Track(*static_cast<Quarn::GameObject*>(object->m_CachedPtr));
    // The object is switched off before a component is added and never switched on again. This
    // keeps the screens from starting up with their panels, labels and anchors unset; the fields
    // can be read without that. Adding the components first would lose this.
    object->SetActive(false);
    // The type is part of each pair, so similar names stay distinct: pipSpacing is a single float,
    // while itemSpacing is a vector.
    const Fields rank = {{"panelCentre", "Vector3f"},          {"panelLeft", "Vector3f"},
                         {"badgeAnchor", "PPtr<$Transform>"},   {"titleLabel", "PPtr<$ShadowText>"},
                         {"pipRowObject", "PPtr<$GameObject>"}, {"pipPrefab", "PPtr<$RankPip>"},
                         {"pipAnchor", "PPtr<$Transform>"},     {"pipSpacing", "float"},
                         {"rewardAnchor", "PPtr<$Transform>"},  {"itemsAnchor", "PPtr<$Transform>"},
                         {"itemSpacing", "Vector3f"},           {"firstWait", "float"},
                         {"flyDuration", "float"},              {"flySound", "PPtr<$SoundAsset>"},
                         {"pipWait", "float"},                  {"settleWait", "float"},
                         {"rankUpEffectPrefab", "PPtr<$GameObject>"}, {"allDonePrefab", "PPtr<$PanelHolder>"},
                         {"panel", "PPtr<$MenuPanel>"}};
    EXPECT_EQ(fields(object->AddComponent<RankScreen>()), rank);
    // The two texts are stored as different kinds: the typed name as a plain TextMesh, the score
    // as a ShadowText. Exchanging one for the other changes the stored form and fails here.
    const Fields entry = {{"maxLength", "int"},          {"nameText", "PPtr<$TextMesh>"},
                          {"placeholder", "PPtr<$GameObject>"}, {"scoreLabel", "PPtr<$ShadowText>"},
                          {"panel", "PPtr<$MenuPanel>"}, {"blinkInterval", "float"}};
    EXPECT_EQ(fields(object->AddComponent<NameEntryPanel>()), entry);
    // The row is a component with settings of its own, so its list is separate from that of the
    // rank screen.
    const Fields row = {{"root", "PPtr<$Transform>"},        {"rowStep", "Vector3f"},
                        {"iconParent", "PPtr<$Transform>"},  {"label", "PPtr<$ShadowText>"},
                        {"counter", "PPtr<$GameObject>"},    {"counterText", "PPtr<$ShadowText>"},
                        {"rowPanel", "PPtr<$MenuPanel>"}};
    EXPECT_EQ(fields(object->AddComponent<RankRewardRow>()), row);
    // (The news entries are records of the game's image, which this harness
    // does not load as an assembly: the other fields are checked.)
    const Fields news = {{"startIndex", "int"},
                         {"picture", "PPtr<$Renderer>"},     {"pictureButtons", "vector"},
                         {"previousButton", "PPtr<$MenuButton>"}, {"nextButton", "PPtr<$MenuButton>"},
                         {"soundDelay", "float"},            {"panel", "PPtr<$MenuPanel>"}};
    // An array field is reported as "vector" without its element type, so this check would not
    // notice pictureButtons changing what it holds.
    EXPECT_EQ(fields(object->AddComponent<NewsScreen>()), news);
}
} // namespace
} // namespace menutest
