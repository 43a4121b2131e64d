/*
 * Builds strings and drives objects for the shop's screen code through small inline functions that
 * hold no state, so they can be called in any order. The text functions return a new string and
 * leave their arguments alone; the button and sound functions quietly do nothing when the button
 * or the audio manager is missing, which lets callers skip the test. LogShop and FormatNumber take
 * their fixed texts from GameLiterals.
 */
#pragma once
// What the shop's source files share and nothing else includes: small text
// steps, the shop's analytics event, switching objects (MenuSteps) and
// buttons that may be missing, playing a sound, and the item kinds the screen
// treats apart.
#include "game/GameLiterals.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ItemKinds.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/engine/EngineClasses.h"
#include <string>

namespace Game::ShopScreenInternal
{
using MenuSteps::SetActiveIfAny;

inline mrt::String* S(const char* text) { return mrt::StringNew(text); }

// Null parts are skipped, so an item without a title still gives a message.
inline mrt::String* Concat(mrt::String* a, mrt::String* b, mrt::String* c = nullptr)
{
    std::u16string out;
    for (mrt::String* part : {a, b, c})
        if (part != nullptr)
            out.append(part->chars, size_t(part->length));
    return mrt::StringNewUtf16(out.data(), int32_t(out.size()));
}

// Changes only A to Z, so accented and other letters pass through as they are; null becomes an
// empty string. StartPayment and Equip log item names in this form.
inline mrt::String* Lower(mrt::String* text)
{
    if (text == nullptr)
        return S("");
    std::u16string out(text->chars, size_t(text->length));
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return mrt::StringNewUtf16(out.data(), int32_t(out.size()));
}

inline mrt::String* FormatNumber(int32_t value)
{
    return mrt::StringFormat1(S(GameLiterals::kShopNumberFormat), mrt::Box(mrt::GetClass<int32_t>(), &value));
}

inline void LogShop(const char* key, mrt::String* value)
{
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S(GameLiterals::kShopEvent), S(key), value);
}

inline void SetButtonShown(MenuButton* button, bool shown)
{
    if (QuarnEngine::Object::op_Implicit(button))
        button->get_gameObject()->SetActive(shown);
}

inline void PlaySound(SoundAsset* sound)
{
    if (GameAudioManager* audio = GameAudioManager::get_Instance())
        audio->PlaySound(sound);
}

inline bool IsProduct(Item* item) { return mrt::IsInstance(item, mrt::GetClass<Item_Product>()) != nullptr; }
inline bool IsStock(Item* item) { return mrt::IsInstance(item, mrt::GetClass<StockPackItem>()) != nullptr; }
} // namespace Game::ShopScreenInternal
