// The debug panels through whole frames of the player loop, drawn by a small
// test host (a component whose Update runs the visible panel's update and
// whose OnGUI draws it in an area at a chosen origin), with touches injected
// through the device host; a skin without margins puts every control where
// its fixed size says.
#include "game/GameLiterals.h"
#include "game/frontend/debug/DebugPanels.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/GameResourceManager.h"
#include "game/services/SaveData.h"
#include "gui/GUIManager.h"
#include "gui/GUIState.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/RectOffset.h"
#include "tests/game/gameplay/GameplayFrameSupport.h"

namespace debugtest
{
using namespace Game;
namespace QE = QuarnEngine;
using gametest::TouchRoad;

// The test host: one panel, drawn in an area whose top left is at origin.
struct PanelHost : QE::MonoBehaviour
{
    static inline DebugPanel* panel = nullptr;
    static inline QE::GUISkin* skin = nullptr;
    static inline QE::Vector2 origin = QE::Vector2(0, 0);
    void Update()
    {
        if (panel != nullptr && DebugPanel::CallIsVisible(panel))
            DebugPanel::CallUpdate(panel);
    }
    void OnGUI()
    {
        if (panel == nullptr || !DebugPanel::CallIsVisible(panel))
            return;
        QE::GUI::set_skin(skin);
        QE::GUILayout::BeginArea(QE::Rect(origin.x, origin.y, 2000.0f, 2000.0f));
        DebugPanel::CallDraw(panel);
        QE::GUILayout::EndArea();
    }
};
MRT_CLASS(PanelHost, QE::MonoBehaviour, "Game.dll", "", "PanelHost")
{
    c.Method<&PanelHost::Update>("Update");
    c.Method<&PanelHost::OnGUI>("OnGUI");
}

namespace
{
namespace L = GameLiterals;

template<class T>
T* NewPanel()
{
    auto* panel = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    panel->Constructor();
    return panel;
}

class DebugPanelTest : public gameplaytest::GameplayFrameTest
{
protected:
    void SetUp() override
    {
        GameplayFrameTest::SetUp();
        CreateGUIManager();
        CreateGUIState();
        // The GUI's class-wide state of an earlier test is gone with it.
        QE::GUIStatics* gui = QE::GUI::Statics();
        gui->currentSkin = nullptr;
        gui->scrollRepeatControl = 0;
        while (gui->scrollViewStates != nullptr && gui->scrollViewStates->get_Count() > 0)
            gui->scrollViewStates->Pop();
        PanelHost::skin = static_cast<QE::GUISkin*>(mrt::ObjectNew(mrt::GetClass<QE::GUISkin>()));
        PanelHost::skin->Constructor();
        PanelHost::skin->Apply();
        for (QE::GUIStyle* style : {PanelHost::skin->get_button(), PanelHost::skin->get_toggle(),
                                    PanelHost::skin->get_label(), PanelHost::skin->get_textArea()})
        {
            style->get_margin()->set_left(0);
            style->get_margin()->set_right(0);
            style->get_margin()->set_top(0);
            style->get_margin()->set_bottom(0);
        }
        m_SkinHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(PanelHost::skin));
        PanelHost::origin = QE::Vector2(0, 0);
        AppManager::StaticConstructor();
        m_Store = SaveData::New(mrt::StringNew("device-with-a-long-name"));
        AppManager::set_MainStore(m_Store);
        AppManager::Statics().MergedStore = m_Store;
        AppManager::Statics().LoadPending = false;
        GameController::Statics().Instance = nullptr;
        PopupManager::Statics().Instance = nullptr;
    }
    void TearDown() override
    {
        PanelHost::panel = nullptr;
        if (m_PanelHandle != 0)
            ScriptingGCHandleFree(m_PanelHandle);
        ScriptingGCHandleFree(m_SkinHandle);
        PanelHost::skin = nullptr;
        GameController::Statics().Instance = nullptr;
        PopupManager::Statics().Instance = nullptr;
        AppManager::StaticConstructor();
        GameplayFrameTest::TearDown();
        QE::GetEventStatics()->s_Current = nullptr;
        ReleaseInternalCallStatics();
        DestroyGUIState();
        DestroyGUIManager();
    }
    // The host on an object of its own, drawing the panel.
    void Host(DebugPanel* panel)
    {
        PanelHost::panel = panel;
        m_PanelHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(panel));
        AddScript(NewGameObject("Panel Host"), mrt::GetClass<PanelHost>());
        Frame();
        // In batch mode the GUI runs for input events only: a tap where no
        // panel has a control gives the first pass.
        Tap(395, 395);
    }
    // A tap at GUI point (x, y) (origin top left): down in one frame, up in
    // the next.
    void Tap(float x, float y)
    {
        const uint64_t touch = TouchRoad::Down(x, float(TouchRoad::kScreenPixels) - y);
        Frame();
        TouchRoad::Up(touch);
        Frame();
    }
    // Components of the game's managers on objects of their own.
    template<class T>
    T* Manager(const char* name)
    {
        return static_cast<T*>(AddScript(NewGameObject(name), mrt::GetClass<T>())->GetInstance());
    }

    SaveData* m_Store = nullptr;
    ScriptingGCHandle m_SkinHandle = 0;
    ScriptingGCHandle m_PanelHandle = 0;
};

TEST_F(DebugPanelTest, VisibilityByTheTitleThePopupsAndThePin)
{
    DebugPanel* panels[] = {NewPanel<ProgressCheatPanel>(), NewPanel<BlankDebugPanel>(), NewPanel<SaveStorePanel>(),
                            NewPanel<ResetPanel>(), NewPanel<NotePanel>()};
    auto visible = [&] {
        std::string shown;
        for (DebugPanel* panel : panels)
            shown += DebugPanel::CallIsVisible(panel) ? "1" : "0";
        return shown;
    };
    // Without a controller: the cheats and the stores; the base rule needs a
    // controller at the title.
    EXPECT_EQ(visible(), "10100");
    // The managers as far as the tests read them: their instances and state.
    auto* controller = static_cast<GameController*>(mrt::ObjectNew(mrt::GetClass<GameController>()));
    GameController::Statics().Instance = controller;
    controller->State = GameController::kStateTitle;
    EXPECT_EQ(visible(), "10111");
    // Away from the title: only a pinned store or note panel.
    controller->State = GameController::kStateMenu;
    EXPECT_EQ(visible(), "00000");
    panels[2]->pinned = panels[4]->pinned = true;
    EXPECT_EQ(visible(), "00101");
    // A popup showing hides all five, pinned or not.
    controller->State = GameController::kStateTitle;
    auto* popups = static_cast<PopupManager*>(mrt::ObjectNew(mrt::GetClass<PopupManager>()));
    PopupManager::Statics().Instance = popups;
    popups->IsAutomatic = true;
    EXPECT_EQ(visible(), "00001") << "the note's pin overrides only the base rule";
    popups->IsAutomatic = false;
    EXPECT_EQ(visible(), "10111");
    // No main store: no store panel.
    AppManager::set_MainStore(nullptr);
    EXPECT_EQ(visible(), "10011");
    AppManager::set_MainStore(m_Store);
}

TEST_F(DebugPanelTest, TheBalanceRowAddsAndTheFourthButtonReturnsToZero)
{
    Host(NewPanel<ProgressCheatPanel>());
    m_Store->Coins = 7;
    Frame();
    // The row of four 150-wide buttons at the top, without a controller.
    Tap(75, 20);
    Tap(75, 20);
    EXPECT_EQ(AppManager::get_Coins(), 20007);
    Tap(225, 20);
    EXPECT_EQ(AppManager::get_Coins(), 45007);
    // The fourth button lies beyond the screen's edge at x 450: the host
    // moves the panel 300 to the left.
    PanelHost::origin = QE::Vector2(-300, 0);
    Tap(225, 20);
    EXPECT_EQ(AppManager::get_Coins(), 0);
}

TEST_F(DebugPanelTest, StoreRowsCutNamesAndTheShownTextFollowsTheSelectedRow)
{
    SaveData* other = SaveData::New(mrt::StringNew("tablet"));
    other->Coins = 42;
    AppManager::get_DeviceStores()->set_Item(other->get_FileName(), other);
    EXPECT_EQ(SaveStorePanel::RowLabel(m_Store, L::kStoreSuffixMain).substr(0, 10), "device-wit");
    EXPECT_EQ(SaveStorePanel::RowLabel(m_Store, L::kStoreSuffixMain).substr(10, 1), L::kStoreRowSeparator);
    EXPECT_EQ(SaveStorePanel::RowLabel(other, L::kStoreSuffixDevice).substr(0, 7), std::string("tablet") + L::kStoreRowSeparator);
    const std::string otherLabel = SaveStorePanel::RowLabel(other, L::kStoreSuffixDevice);
    EXPECT_EQ(otherLabel.substr(otherLabel.size() - 2), "42") << otherLabel;

    auto* panel = NewPanel<SaveStorePanel>();
    Host(panel);
    Frame();
    // The main store is also the merged view: its row is selected first.
    EXPECT_EQ(ToUtf8(panel->selectedStore), "device-with-a-long-name");
    EXPECT_EQ(panel->SelectedStore(), m_Store);
    // Rows (30 high) follow the save buttons (40) and a space (10): the
    // main store's at 50, the tablet's at 80.
    Tap(100, 95);
    EXPECT_EQ(ToUtf8(panel->selectedStore), "tablet");
    EXPECT_EQ(panel->SelectedStore(), other);
    Tap(100, 65);
    EXPECT_EQ(panel->SelectedStore(), m_Store);
}

TEST_F(DebugPanelTest, ResetButtonsActAndTheTKeyWritesTheResourceReport)
{
    Manager<GameResourceManager>("Resources");
    // The base rule: a controller at the title.
    auto* controller = static_cast<GameController*>(mrt::ObjectNew(mrt::GetClass<GameController>()));
    GameController::Statics().Instance = controller;
    controller->State = GameController::kStateTitle;
    Host(NewPanel<ResetPanel>());
    Frame();
    scenetest::ClearLog();
    // Buttons 40 high from the top: items, packs, report, dates, ...
    Tap(100, 100);
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message.rfind(L::kMemoryReportTotal, 0), 0u) << log.back().message;

    m_Store->set_Created(0);
    Tap(100, 140);
    EXPECT_EQ(m_Store->get_Created(), DateTicks(2012, 4, 26));
    EXPECT_EQ(m_Store->Changes, 0) << "saved after dating the stores";

    // The statistics button follows a space after the prompts' (at 250).
    m_Store->AddStat(mrt::StringNew("runs"), mrt::StringNew("total"), 3);
    Tap(100, 270);
    EXPECT_EQ(m_Store->GetStatTotal(mrt::StringNew("runs"), mrt::StringNew("total")), 0);

    // The preferences, at 350.
    QE::PlayerPrefs::SetInt(mrt::StringNew("kept"), 1);
    Tap(100, 370);
    EXPECT_FALSE(QE::PlayerPrefs::HasKey(mrt::StringNew("kept")));

    // T pressed: one report in that frame.
    scenetest::ClearLog();
    InputSetKeyState(116, true);
    Frame();
    InputSetKeyState(116, false);
    Frame();
    int reports = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        reports += entry.message.rfind(L::kMemoryReportTotal, 0) == 0;
    EXPECT_EQ(reports, 1);
}

TEST_F(DebugPanelTest, TheNoteConfirmsAClearUntilSomethingIsTypedAgain)
{
    auto* note = NewPanel<NotePanel>();
    note->pinned = true;
    Host(note);
    Frame();
    // An empty note: the grey button below the label (20) and the text area
    // (200) does nothing.
    Tap(50, 235);
    EXPECT_FALSE(note->cleared);
    note->text = mrt::StringNew("reached rank 3");
    Frame();
    Tap(50, 235);
    EXPECT_TRUE(note->cleared);
    EXPECT_EQ(note->text->length, 0);
    Tap(395, 395);
    EXPECT_TRUE(note->cleared) << "the confirmation stays while the note is empty";
    note->text = mrt::StringNew("x");
    Tap(395, 395);
    EXPECT_FALSE(note->cleared) << "typing hides the confirmation";
}
} // namespace
} // namespace debugtest
