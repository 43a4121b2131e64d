// The title-idle query of the menus and tools: a controller at the title
// with no popup showing.
#include "ControllerTestSupport.h"
#include "game/gameplay/controller/SmallQueries.h"

using namespace controllertest;

namespace
{
using S = GameController::GameState;

TEST_F(ControllerTest, TheTitleIsIdleOnlyAtTheTitleWithNoPopupShowing)
{
    EXPECT_FALSE(TitleQuery::IsTitleIdle()) << "no controller";
    AddController();
    ASSERT_TRUE(RunUntil(S::kStateTitle, 2.0));
    PopupManager* popups = PopupManager::get_Instance();
    ASSERT_NE(popups, nullptr);
    EXPECT_TRUE(TitleQuery::IsTitleIdle());
    // Set by hand, the flag makes the query see a showing popup without any being opened. It goes
    // back to false so that the next check depends on the missing manager alone.
    popups->IsAutomatic = true;
    EXPECT_FALSE(TitleQuery::IsTitleIdle()) << "a popup shows";
    popups->IsAutomatic = false;
    // The instance is taken away for a single query and put back before the run starts, so no
    // frame passes without it.
    PopupManager::Statics().Instance = nullptr;
    EXPECT_TRUE(TitleQuery::IsTitleIdle()) << "no popup manager at all";
    PopupManager::Statics().Instance = popups;

    m_Controller->StartRun();
    ASSERT_TRUE(RunUntil(S::kStatePlaying, 4.0));
    EXPECT_FALSE(TitleQuery::IsTitleIdle());
    EXPECT_FALSE(FeatureAvailability::IsFeatureAvailable());
}
} // namespace
