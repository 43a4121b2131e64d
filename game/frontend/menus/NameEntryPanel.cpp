#include "game/frontend/menus/NameEntryPanel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/frontend/menus/NumberText.h"
#include "game/services/AppManager.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/device/PlayerPrefs.h"

namespace Game
{
void NameEntryPanel::SetEntry(HighScoreEntry* value)
{
    entry = value;
    mrt::String* name = Checked(value)->Name;
    Checked(nameText)->set_text(name);
    Checked(scoreLabel)->set_Text(WholeNumberText(QuarnEngine::Mathf::FloorToInt(value->Score)));
    Checked(placeholder)->SetActive(TextIsNullOrEmpty(name));
}

mrt::String* NameEntryPanel::get_Name() { return Checked(entry)->Name; }
float NameEntryPanel::get_Score() { return Checked(entry)->Score; }

void NameEntryPanel::set_Name(mrt::String* value)
{
    Checked(entry)->Name = value;
    Checked(nameText)->set_text(value);
    Checked(placeholder)->SetActive(TextIsNullOrEmpty(value));
}

void NameEntryPanel::Save()
{
    QuarnEngine::PlayerPrefs::SetString(mrt::StringNew(GameLiterals::kLastPlayerNameKey), get_Name());
    AppManager::SaveIfDirty();
    Checked(panel)->Hide();
}

MRT_CLASS(NameEntryPanel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NameEntryPanel")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("maxLength", &NameEntryPanel::maxLength);
    c.Field("nameText", &NameEntryPanel::nameText);
    c.Field("placeholder", &NameEntryPanel::placeholder);
    c.Field("scoreLabel", &NameEntryPanel::scoreLabel);
    c.Field("panel", &NameEntryPanel::panel);
    c.Field("entry", &NameEntryPanel::entry, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&NameEntryPanel::Constructor>(".ctor", kGetter);
    c.Method<&NameEntryPanel::SetEntry>("SetEntry");
    c.Method<&NameEntryPanel::get_Entry>("get_Entry", kGetter);
    c.Method<&NameEntryPanel::get_Name>("get_Name", kGetter);
    c.Method<&NameEntryPanel::get_Score>("get_Score", kGetter);
    c.Method<&NameEntryPanel::set_Name>("set_Name", kGetter);
    c.Method<&NameEntryPanel::Save>("Save");
}
} // namespace Game
