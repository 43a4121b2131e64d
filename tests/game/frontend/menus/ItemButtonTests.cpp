// The consumable item button: shown while playing with stock and without
// the goals panel, the icon of the item's usability, one use per run, and
// the shared icon texture counted once per showing.
#include "HudTestSupport.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/ItemButton.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/services/GameResourceManager.h"
#include "game/services/StockItem.h"
#include "render/textures/Texture2D.h"

namespace menutest
{
namespace
{
// A consumable whose usability the test sets; it counts its uses.
struct TestStock : StockItem
{
    bool usable;
    int32_t applied;

    bool DoCanUse() { return usable; }
    void DoApply() { ++applied; }
};

constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

MRT_CLASS(TestStock, StockItem, GameLiterals::kImage, "", "TestStock")
{
    c.Field("usable", &TestStock::usable);
    c.Field("applied", &TestStock::applied);
    c.Method<&TestStock::DoCanUse>("CanUse", kOverride);
    c.Method<&TestStock::DoApply>("Apply", kOverride);
}

class ItemButtonTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        Script<GameResourceManager>(Track(NewGameObject("Resources")));
        m_Icon = Produce<Texture2D>();
        m_Icon->SetName("stock icon");
        m_IconWrapper = Wrap<QE::Texture>(m_Icon);
        // The test keeps one reference of its own.
        GameResourceManager::AddReferences(m_IconWrapper, nullptr, 1);
        m_Goals = Inert<GoalsPanel>("Goals");
        GoalsPanel::set_Instance(m_Goals);

        m_Stock = Inert<TestStock>("Stock");
        m_Stock->usable = true;
        m_Stock->set_Count(2);
        m_Panel = NewPanel("Item Panel");
        // The panel has started (hidden) before the button first shows it.
        RunFrame(0.125);
        m_Usable = NewIcon("Usable");
        m_Unusable = NewIcon("Unusable");
        m_Button = Script<MenuButton>(Track(NewGameObject("Item Click")));
        QE::GameObject* object = NewObject("Item Button", false);
        m_ItemButton = object->AddComponent<ItemButton>();
        m_ItemButton->item = m_Stock;
        m_ItemButton->panel = m_Panel;
        m_ItemButton->usableIcon = m_Usable;
        m_ItemButton->unusableIcon = m_Unusable;
        m_ItemButton->button = m_Button;
        m_ItemButton->iconName = Str("stock icon");
        object->SetActive(true);
        RunFrame(0.125);
    }
    void TearDown() override
    {
        GoalsPanel::Statics() = GoalsPanelStatics{};
        GameResourceManager::Statics().Instance = nullptr;
        HudTest::TearDown();
    }
    // An object drawn with a material of its own that has a main texture.
    QE::GameObject* NewIcon(const char* name)
    {
        QE::GameObject* object = NewLabel(name)->get_gameObject();
        Quarn::Material* material = NewMaterial(QE::Color(1, 1, 1, 1));
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(QE::Shader::PropertyToID(Str("_MainTex")))] = Quarn::QuarnTexEnv{};
        static_cast<Quarn::GameObject*>(object->m_CachedPtr)->QueryComponent<MeshRenderer>()->SetMaterialID(0, material->GetInstanceID());
        return object;
    }
    int32_t IconReferences()
    {
        SharedAssetEntry* entry = nullptr;
        if (!GameResourceManager::get_Instance()->SharedAssets->TryGetValue(Str("stock icon"), entry) || entry == nullptr)
            return 0;
        return entry->RefCount;
    }
    QE::Texture* IconOf(QE::GameObject* object) { return MaterialOf(object->GetComponent<QE::Renderer>())->get_mainTexture(); }

    Texture2D* m_Icon = nullptr;
    QE::Texture* m_IconWrapper = nullptr;
    GoalsPanel* m_Goals = nullptr;
    TestStock* m_Stock = nullptr;
    MenuPanel* m_Panel = nullptr;
    QE::GameObject* m_Usable = nullptr;
    QE::GameObject* m_Unusable = nullptr;
    MenuButton* m_Button = nullptr;
    ItemButton* m_ItemButton = nullptr;
};

TEST_F(ItemButtonTest, ShowsWhilePlayingWithStockWithTheIconOfItsUsabilityAndOneTextureLoad)
{
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_TRUE(Active(m_Usable));
    EXPECT_FALSE(Active(m_Unusable));
    EXPECT_EQ(IconOf(m_Usable), m_IconWrapper);
    EXPECT_EQ(IconOf(m_Unusable), m_IconWrapper);
    RunFor(1.0);
    EXPECT_EQ(IconReferences(), 2) << "loaded once for the showing";

    m_Stock->usable = false;
    RunFrame(0.125);
    EXPECT_FALSE(Active(m_Usable));
    EXPECT_TRUE(Active(m_Unusable));

    // The goals panel comes up: hidden at once, the texture let go; back
    // when the goals panel goes.
    m_Goals->isShown = true;
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown());
    EXPECT_FALSE(SelfActive(m_Panel->get_gameObject()));
    EXPECT_EQ(IconReferences(), 1);
    EXPECT_EQ(IconOf(m_Usable), nullptr);
    m_Goals->isShown = false;
    RunFrame(0.125);
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_EQ(IconReferences(), 2);

    // Not playing, or no stock: hidden.
    m_Controller->State = GameController::kStatePaused;
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown());
    m_Controller->State = GameController::kStatePlaying;
    m_Stock->set_Count(0);
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown());
    EXPECT_EQ(IconReferences(), 1);
}

TEST_F(ItemButtonTest, AClickUsesOneItemAndHidesTheButtonUntilTheNextRunStarts)
{
    m_Button->Click();
    m_Button->Click();
    EXPECT_EQ(m_Stock->applied, 1) << "the second click of the frame uses nothing";
    EXPECT_EQ(m_Stock->get_Count(), 1);
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown());
    EXPECT_EQ(IconReferences(), 1);
    RunFor(1.0);
    EXPECT_FALSE(m_Panel->get_IsShown()) << "one item is left, but this run has used one";

    // States other than a run start keep the mark.
    m_Controller->StateChanged->Invoke(GameController::kStatePlaying);
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown());
    m_Controller->StateChanged->Invoke(GameController::kStateRunStart);
    RunFrame(0.125);
    EXPECT_TRUE(m_Panel->get_IsShown());
    m_Button->Click();
    EXPECT_EQ(m_Stock->applied, 2);
    EXPECT_EQ(m_Stock->get_Count(), 0);
}

// A click while the item cannot be used (the unusable face shows) spends
// nothing, and so it does not take the run's one use: the button stays, and
// a click once the item can be used spends one.
TEST_F(ItemButtonTest, AClickOnTheUnusableFaceSpendsNothingAndKeepsTheButton)
{
    m_Stock->usable = false;
    RunFrame(0.125);
    ASSERT_TRUE(Active(m_Unusable));
    m_Button->Click();
    EXPECT_EQ(m_Stock->applied, 0);
    EXPECT_EQ(m_Stock->get_Count(), 2);
    RunFrame(0.125);
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_TRUE(Active(m_Unusable));

    m_Stock->usable = true;
    RunFrame(0.125);
    EXPECT_TRUE(Active(m_Usable));
    m_Button->Click();
    EXPECT_EQ(m_Stock->applied, 1);
    EXPECT_EQ(m_Stock->get_Count(), 1);
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown());
}

} // namespace
} // namespace menutest
