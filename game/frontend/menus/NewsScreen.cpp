#include "game/frontend/menus/NewsScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/services/AppManager.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/services/SaveStream.h"
#include "game/services/SoundAsset.h"
#include <string>

namespace Game
{
mrt::String* NewsEntry::SeenKey()
{
    std::string key = id != nullptr ? ToUtf8(id) : std::string();
    key += GameLiterals::kNewsSeenSuffix;
    return mrt::StringNew(key.c_str());
}

void NewsScreen::Constructor()
{
    soundDelay = 1.0f;
    index = -1;
    entries = NewList<NewsEntry>();
    arrowPunch = TweenConfig::New()->Scale(QuarnEngine::Vector3(0.5f, 0.5f, 0.5f), true)->SetEaseType(EaseType::Punch);
}

void NewsScreen::Awake()
{
    for (int64_t i = 0; configuredEntries != nullptr && i < int64_t(configuredEntries->Length()); ++i)
        if (NewsEntry* entry = configuredEntries->Items()[i]; entry != nullptr && entry->get_HasUrl())
            ListAdd(entries, entry);
}

mrt::String* NewsScreen::FirstUnseenPicture()
{
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        NewsEntry* entry = ListAt(entries, i);
        if (entry->badgePictureName == nullptr || entry->badgePictureName->length == 0)
            continue;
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
    c.Field("picture", &NewsScreen::picture);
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
    c.Method<&NewsScreen::FirstUnseenPicture>("FirstUnseenPicture");
}
} // namespace Game
