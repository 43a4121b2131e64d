#include "game/frontend/menus/NameEntryPanel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/ManagedList.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/NumberText.h"
#include "game/services/AppManager.h"
#include "game/services/SaveStream.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/gui/TouchScreenKeyboard.h"
#include "scriptapi/text/FontBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include <algorithm>
#include <vector>
#include <string>

namespace Game
{
void NameEntryPanel::SetEntry(HighScoreEntry* value)
{
    entry = value;
    mrt::String* name = Checked(value)->Name;
    Checked(nameText)->set_text(name);
    Checked(scoreLabel)->set_Text(WholeNumberText(QuarnEngine::Mathf::FloorToInt(value->Score)));
    Checked(placeholder)->SetActive(TextIsBlank(name));
}

mrt::String* NameEntryPanel::get_Name() { return Checked(entry)->Name; }
float NameEntryPanel::get_Score() { return Checked(entry)->Score; }

void NameEntryPanel::set_Name(mrt::String* value)
{
    Checked(entry)->Name = value;
    Checked(nameText)->set_text(value);
    Checked(placeholder)->SetActive(TextIsBlank(value));
}

void NameEntryPanel::Save()
{
    // A name of blanks alone is kept as no name, in the table as in the
    // last-used name, so the table shows the default name for it.
    mrt::String* name = get_Name();
    if (mrt::String* kept = NameOrEmpty(name); kept != name)
        set_Name(kept);
    // The entry is the table's own: the name typed into it reaches the save
    // now, as the screens that follow show it.
    AppManager::NoteHighScoreEdited(entry);
    QuarnEngine::PlayerPrefs::SetString(mrt::StringNew(GameLiterals::kLastPlayerNameKey), get_Name());
    AppManager::SaveIfDirty();
    Checked(panel)->Hide();
}

void NameEntryPanel::Update()
{
    blinkTimer -= QuarnEngine::Time::get_deltaTime();
    if (blinkTimer > 0.0f)
        return;
    blinkTimer = blinkInterval;
    cursorOn = !cursorOn;
    // Nothing to show before the panel has its entry.
    if (entry == nullptr)
        return;
    mrt::String* name = entry->Name;
    const int32_t length = name != nullptr ? name->length : 0;
    if (length < maxLength && cursorOn)
    {
        const std::string text = (name != nullptr ? ToUtf8(name) : std::string()) + GameLiterals::kNameCursor;
        Checked(nameText)->set_text(mrt::StringNew(text.c_str()));
    }
    else
        Checked(nameText)->set_text(name);
}

void NameEntryPanel::ShowRefused()
{
    // The name's transform (in the default data the entry's panel itself,
    // whose text the name is) shakes from side to side. Not while another
    // tween moves it: a second shake would start from where the first had
    // moved it and leave it there, and the panel's slide owns its place.
    QuarnEngine::Transform* name = Checked(nameText)->get_transform();
    if (ListCount(TweenManager::TweensWithTarget(name, true)) > 0)
        return;
    TweenManager::To(name, 0.3f,
                     TweenConfig::New()->Shake(QuarnEngine::Vector3(0.4f, 0.0f, 0.0f), ShakePosition, 1, false));
}

void EditNameButton::OnTouchDown(QuarnEngine::Vector3)
{
    Click();
    QuarnEngine::TouchScreenKeyboard::set_hideInput(true);
    keyboard = QuarnEngine::TouchScreenKeyboard::Open(Checked(entryPanel)->get_Name(), 1, false, false, false, false,
                                                      mrt::StringNew(""));
}

void EditNameButton::Start()
{
    if (TextIsBlank(Checked(entryPanel)->get_Name()))
        MenuButton::CallOnTouchDown(this, QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
}

void EditNameButton::Update()
{
    if (keyboard == nullptr)
        return;
    // Characters the font lacks are dropped where they stand; then the text
    // is cut to the longest name.
    mrt::String* typed = keyboard->get_text();
    const int32_t typedLength = typed != nullptr ? typed->length : 0;
    const int32_t longest = std::max<int32_t>(Checked(entryPanel)->maxLength, 0);
    std::vector<char16_t> text;
    text.reserve(size_t(typedLength));
    bool changed = false;
    for (int32_t i = 0; i < typedLength; ++i)
    {
        if (Checked(font)->HasCharacter(typed->chars[i]))
            text.push_back(typed->chars[i]);
        else
            changed = true;
    }
    if (int32_t(text.size()) > longest)
    {
        text.resize(size_t(longest));
        changed = true;
    }
    mrt::String* name = mrt::StringNewUtf16(text.data(), int32_t(text.size()));
    if (changed)
        keyboard->set_text(name);
    entryPanel->set_Name(name);
    // The keyboard's own line is hidden: the name is where the player sees
    // that a key was not taken.
    if (changed)
        entryPanel->ShowRefused();
    if (keyboard->get_done())
        keyboard = nullptr;
}

void EditNameButton::CloseKeyboard()
{
    if (keyboard != nullptr)
        keyboard->set_active(false);
}

void SaveNameButton::OnTouchDown(QuarnEngine::Vector3)
{
    Click();
    Checked(entryPanel)->Save();
}

MRT_CLASS(NameEntryPanel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NameEntryPanel")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("maxLength", &NameEntryPanel::maxLength);
    c.Field("nameText", &NameEntryPanel::nameText, mrt::kFieldPublic, kNeeded);
    c.Field("placeholder", &NameEntryPanel::placeholder, mrt::kFieldPublic, kNeeded);
    c.Field("scoreLabel", &NameEntryPanel::scoreLabel, mrt::kFieldPublic, kNeeded);
    c.Field("panel", &NameEntryPanel::panel, mrt::kFieldPublic, kNeeded);
    c.Field("blinkInterval", &NameEntryPanel::blinkInterval);
    c.Field("entry", &NameEntryPanel::entry, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("blinkTimer", &NameEntryPanel::blinkTimer, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("cursorOn", &NameEntryPanel::cursorOn, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&NameEntryPanel::Constructor>(".ctor", kGetter);
    c.Method<&NameEntryPanel::SetEntry>("SetEntry");
    c.Method<&NameEntryPanel::get_Entry>("get_Entry", kGetter);
    c.Method<&NameEntryPanel::get_Name>("get_Name", kGetter);
    c.Method<&NameEntryPanel::get_Score>("get_Score", kGetter);
    c.Method<&NameEntryPanel::set_Name>("set_Name", kGetter);
    c.Method<&NameEntryPanel::Save>("Save");
    c.Method<&NameEntryPanel::Update>("Update", mrt::kMethodPrivate);
    c.Method<&NameEntryPanel::ResetBlink>("ResetBlink");
    c.Method<&NameEntryPanel::ShowRefused>("ShowRefused");
}

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(EditNameButton, MenuButton, GameLiterals::kImage, "", "EditNameButton")
{
    c.Field("entryPanel", &EditNameButton::entryPanel, mrt::kFieldPublic, kNeeded);
    c.Field("font", &EditNameButton::font, mrt::kFieldPublic, kNeeded);
    c.Field("keyboard", &EditNameButton::keyboard, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&EditNameButton::Constructor>(".ctor", kCtor);
    c.Method<&EditNameButton::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&EditNameButton::Start>("Start", mrt::kMethodPrivate);
    c.Method<&EditNameButton::Update>("Update", mrt::kMethodPrivate);
    // The message at the end of the button's life.
    c.Method<&EditNameButton::CloseKeyboard>("OnDestroy", mrt::kMethodPrivate);
}

MRT_CLASS(SaveNameButton, MenuButton, GameLiterals::kImage, "", "SaveNameButton")
{
    c.Field("entryPanel", &SaveNameButton::entryPanel, mrt::kFieldPublic, kNeeded);
    c.Method<&SaveNameButton::Constructor>(".ctor", kCtor);
    c.Method<&SaveNameButton::OnTouchDown>("OnTouchDown", kOverride);
}
} // namespace Game
