/*
 * Steps through a filtered list of news entries, one picture at a time. Awake fills the list and
 * hooks the buttons up by method name, Start picks the first index, and the arrows then move that
 * index and hand over to ShowCurrent, which sets the picture, schedules the sound and stores the
 * seen mark. Until Start has found an entry the index is -1, so an OnEnable that comes earlier
 * shows nothing. FirstUnseenPicture reads back the seen marks that ShowCurrent wrote.
 */
#include "game/frontend/menus/NewsScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/services/AppManager.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/services/SaveStream.h"
#include "game/services/SoundAsset.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PanelCallback.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/GameResourceManager.h"
#include "game/services/StorePageBinding.h"
#include "scriptapi/app/Application.h"
#include <string>

namespace Game
{
mrt::String* NewsEntry::SeenKey()
{
    // Entries without an id all get the bare suffix as their key, so they share one seen mark.
    // Changing an entry's id makes it count as unseen again.
    std::string key = id != nullptr ? ToUtf8(id) : std::string();
    key += GameLiterals::kNewsSeenSuffix;
    return mrt::StringNew(key.c_str());
}

void NewsScreen::Constructor()
{
    soundDelay = 1.0f;
    index = -1;
    // The list exists from construction, so a call that comes before Awake finds it empty and not
    // null.
    entries = NewList<NewsEntry>();
    arrowPunch = TweenConfig::New()->Scale(QuarnEngine::Vector3(0.5f, 0.5f, 0.5f), true)->SetEaseType(EaseType::Punch);
}

namespace
{
namespace L = GameLiterals;
mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }
// Invoke and CancelInvoke have to be given the same name, and it must match the one registered in
// the class table below.
mrt::String* SoundMethod() { return Literal("PlayCurrentSound"); }

// A screen without a button simply has no such control.
void AddClick(MenuButton* button, NewsScreen* screen, const char* method)
{
    if (!Exists(button))
        return;
    // Combine adds to the callbacks the button already has and replaces none. The method is found
    // by its name, with no arguments, so it has to be registered in the class table.
    button->onClick =
        PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(screen, method, 0));
}
} // namespace

void NewsScreen::Awake()
{
    AddClick(previousButton, this, "ShowPrevious");
    AddClick(nextButton, this, "ShowNext");
    for (int64_t i = 0; pictureButtons != nullptr && i < int64_t(pictureButtons->Length()); ++i)
        AddClick(pictureButtons->Items()[i], this, "OpenCurrent");
    // Null entries and entries without an address are left out here, which is why later code uses
    // list entries without testing them. Indices count in this shorter list: with A, B (no
    // address) and C configured, the list is A, C and a start index of 1 means C.
    for (int64_t i = 0; configuredEntries != nullptr && i < int64_t(configuredEntries->Length()); ++i)
        if (NewsEntry* entry = configuredEntries->Items()[i]; entry != nullptr && entry->get_HasUrl())
            ListAdd(entries, entry);
}

void NewsScreen::Start()
{
    const int32_t count = ListCount(entries);
    if (count == 0)
    {
        index = -1;
        return;
    }
    // With three entries a start index of 7 becomes 2 and one of -4 becomes 0.
    index = startIndex < 0 ? 0 : (startIndex > count - 1 ? count - 1 : startIndex);
}

void NewsScreen::OnEnable()
{
    if (index >= 0)
        ShowCurrent();
}

void NewsScreen::OnDisable()
{
    // PlayCurrentSound does not ask whether the screen is enabled, so a call still waiting has to
    // be dropped here.
    CancelInvoke(SoundMethod());
    GameResourceManager::ReleaseMaterialTexture(picture);
}

void NewsScreen::ShowCurrent()
{
    // There is no range check at this point: callers must make sure that there is a current entry,
    // as OnEnable and the arrows do.
    NewsEntry* entry = ListAt(entries, index);
    GameResourceManager::SetMaterialTexture(picture, entry->pictureName);
    // With a delay of one second, shows at 0 and 0.6 seconds give a single sound at 1.6 seconds.
    // It belongs to the later entry, as PlayCurrentSound reads the index when it runs.
    CancelInvoke(SoundMethod());
    Invoke(SoundMethod(), soundDelay);
    AppManager::SetInt(entry->SeenKey(), 1);
}

void NewsScreen::ShowPrevious()
{
    const int32_t count = ListCount(entries);
    if (count == 0)
        return;
    // Of three entries, index 0 goes to 2. An index of -1 also goes to the last entry.
    index = index <= 0 ? count - 1 : index - 1;
    TweenManager::To(Checked(previousButton)->get_gameObject()->get_transform(), 0.5f, arrowPunch);
    ShowCurrent();
}

void NewsScreen::ShowNext()
{
    const int32_t count = ListCount(entries);
    if (count == 0)
        return;
    // Of three entries, index 2 goes to 0, and -1 goes to 0 as well.
    index = index + 1 >= count ? 0 : index + 1;
    TweenManager::To(Checked(nextButton)->get_gameObject()->get_transform(), 0.5f, arrowPunch);
    ShowCurrent();
}

void NewsScreen::OpenCurrent()
{
    if (index < 0 || index >= ListCount(entries))
        return;
    NewsEntry* entry = ListAt(entries, index);
    // The tap is logged before either page opens, so both ways out are counted alike.
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), Literal(L::kNewsTapCategory),
                                  Literal(L::kNewsActionKey), Literal(L::kNewsTapAction), Literal(L::kNewsLabelKey),
                                  entry->id);
    // A product id alone is not enough: on a system without the product page the entry falls
    // through to its address, which Awake made sure it has.
    if (!TextIsNullOrEmpty(entry->storeProductId) && StorePageBinding::get_SystemHasProductPage())
    {
        StorePageBinding::ShowProductPage(entry->storeProductId, Literal(L::kNewsAffiliateToken));
        return;
    }
    QuarnEngine::Application::OpenURL(entry->url);
}

void NewsScreen::PlayCurrentSound()
{
    // This runs from a timer, so it checks the index for itself and does not rely on ShowCurrent
    // having done so.
    if (index < 0 || index >= ListCount(entries))
        return;
    PlayInterfaceSound(ListAt(entries, index)->sound);
}

mrt::String* NewsScreen::FirstUnseenPicture()
{
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        NewsEntry* entry = ListAt(entries, i);
        // An entry without a badge picture is passed over even when it is unseen, so it cannot
        // hide a later entry that has one.
        if (entry->badgePictureName == nullptr || entry->badgePictureName->length == 0)
            continue;
        // ShowCurrent stores 1 under the same key; 0 counts as not seen.
        if (AppManager::GetInt(entry->SeenKey()) == 0)
            return entry->badgePictureName;
    }
    return nullptr;
}

MRT_LIST_INSTANCE(Game::NewsEntry*)

MRT_CLASS(NewsEntry, mrt::Object, GameLiterals::kImage, "", "NewsEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("id", &NewsEntry::id);
    c.Field("sound", &NewsEntry::sound);
    c.Field("pictureName", &NewsEntry::pictureName);
    c.Field("badgePictureName", &NewsEntry::badgePictureName);
    c.Field("url", &NewsEntry::url);
    c.Field("storeProductId", &NewsEntry::storeProductId);
    c.Method<&NewsEntry::get_HasUrl>("get_HasUrl", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NewsEntry::get_Url>("get_Url", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(NewsScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NewsScreen")
{
    c.Field("configuredEntries", &NewsScreen::configuredEntries);
    c.Field("startIndex", &NewsScreen::startIndex);
    c.Field("picture", &NewsScreen::picture, mrt::kFieldPublic, kNeeded);
    c.Field("pictureButtons", &NewsScreen::pictureButtons);
    c.Field("previousButton", &NewsScreen::previousButton);
    c.Field("nextButton", &NewsScreen::nextButton);
    c.Field("soundDelay", &NewsScreen::soundDelay);
    c.Field("panel", &NewsScreen::panel);
    c.Field("index", &NewsScreen::index, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("entries", &NewsScreen::entries, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("arrowPunch", &NewsScreen::arrowPunch, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&NewsScreen::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NewsScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&NewsScreen::Start>("Start", mrt::kMethodPrivate);
    c.Method<&NewsScreen::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&NewsScreen::OnDisable>("OnDisable", mrt::kMethodPrivate);
    // Awake and SoundMethod look these methods up by name at run time. A name changed only here or
    // only there still compiles but is no longer found.
    c.Method<&NewsScreen::ShowCurrent>("ShowCurrent");
    c.Method<&NewsScreen::ShowPrevious>("ShowPrevious");
    c.Method<&NewsScreen::ShowNext>("ShowNext");
    c.Method<&NewsScreen::OpenCurrent>("OpenCurrent");
    c.Method<&NewsScreen::PlayCurrentSound>("PlayCurrentSound");
    c.Method<&NewsScreen::FirstUnseenPicture>("FirstUnseenPicture");
}
} // namespace Game
