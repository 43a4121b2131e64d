/*
 * Keeps the screen that woke last in a static slot of the runtime class and answers which of its
 * entries is selected. The two class blocks at the end register the fields and methods under the
 * names the runtime finds them by.
 */
#include "game/frontend/menus/SelectionScreen.h"
#include "game/GameLiterals.h"

namespace Game
{
SelectionScreenStatics& SelectionScreen::Statics()
{
    return *mrt::StaticFields<SelectionScreenStatics>(mrt::GetClass<SelectionScreen>());
}

SelectionEntry* SelectionScreen::get_SelectedEntry()
{
    // A missing array, a negative index and an index past the end all answer null: with 3 entries,
    // 0 to 2 are valid and 3 is not.
    if (Entries == nullptr || SelectedIndex < 0 || SelectedIndex >= int32_t(Entries->Length()))
        return nullptr;
    return Entries->Items()[SelectedIndex];
}

MRT_CLASS(SelectionEntry, mrt::Object, GameLiterals::kImage, "", "SelectionEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("LeaderboardId", &SelectionEntry::LeaderboardId);
}

MRT_CLASS(SelectionScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SelectionScreen")
{
    c.Field("Entries", &SelectionScreen::Entries);
    c.Field("SelectedIndex", &SelectionScreen::SelectedIndex);
    c.StaticField("Instance", &SelectionScreenStatics::Instance, mrt::kFieldPrivate);
    c.Method<&SelectionScreen::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
    c.Method<&SelectionScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SelectionScreen::get_SelectedEntry>("get_SelectedEntry", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
