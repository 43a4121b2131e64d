/*
 * Shows the controller's lives as icons or as one icon with a number. Start makes the icons once,
 * and Update switches them on and off when the number of lives differs from the one shown last.
 * The registrations at the end also cover the small data classes declared in the header.
 */
#include "game/frontend/menus/LifeCounterRow.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/menus/NumberText.h"
#include "game/gameplay/controller/GameController.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;

void LifeCounterRow::Constructor()
{
    iconCount = 3;
    iconSpacing = 10.0f;
}

void LifeCounterRow::Start()
{
    // Every world mode but 0 keeps no lives (mode 2 is mode 1 unlocked).
    if (Checked(GameController::get_Instance())->get_GameMode() != 0)
    {
        // Switching the object off also stops its updates, so no icons are needed in this case.
        get_gameObject()->SetActive(false);
        return;
    }
    QE::Vector3 p = Checked(hudCamera)->ViewportToWorldPoint(get_transform()->get_position());
    icons = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), iconCount);
    for (int32_t i = 0; i < iconCount; ++i)
    {
        QE::Object* icon = QE::Object::Instantiate(iconPrefab, p, QE::Quaternion::get_identity());
        icons->Items()[i] = static_cast<QE::GameObject*>(mrt::CastClass(icon, mrt::GetClass<QE::GameObject>()));
        // Each icon stands one spacing further left in world units: three icons with a spacing of
        // 10 lie at 0, -10 and -20 from the first.
        p.x -= iconSpacing;
    }
    Checked(countText)->get_gameObject()->SetActive(false);
}

void LifeCounterRow::Update()
{
    const int32_t lives = Checked(GameController::get_Instance())->get_Lives();
    if (lives == shownValue)
        return;
    const int32_t count = icons != nullptr ? int32_t(icons->Length()) : 0;
    // As many lives as icons still show as icons. With 3 icons, 2 lives light the first two and 3
    // lives light all, while 5 lives leave only the first icon beside the number 5.
    const bool asNumber = lives > count;
    for (int32_t i = 0; i < count; ++i)
        Checked(icons->Items()[i])->SetActive(asNumber ? i == 0 : i < lives);
    QE::GUIText* text = Checked(countText);
    text->get_gameObject()->SetActive(asNumber);
    if (asNumber)
        text->set_text(WholeNumberText(lives));
    // Stored last, so the early return above skips the work until the lives change again.
    shownValue = lives;
}

MRT_CLASS(LifeCounterRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "LifeCounterRow")
{
    c.Field("iconPrefab", &LifeCounterRow::iconPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("countText", &LifeCounterRow::countText, mrt::kFieldPublic, kNeeded);
    c.Field("iconCount", &LifeCounterRow::iconCount);
    c.Field("iconSpacing", &LifeCounterRow::iconSpacing);
    c.Field("hudCamera", &LifeCounterRow::hudCamera, mrt::kFieldPublic, kNeeded);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("icons", &LifeCounterRow::icons, kRunTime);
    c.Field("shownValue", &LifeCounterRow::shownValue, kRunTime);
    c.Method<&LifeCounterRow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&LifeCounterRow::Start>("Start", mrt::kMethodPrivate);
    c.Method<&LifeCounterRow::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(FlagMask, mrt::Object, GameLiterals::kImage, "", "FlagMask")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    // With mask 6, the flags 7 match and the flags 2 do not; a mask of 0 matches every flag word.
    c.Field("mask", &FlagMask::mask);
    c.Method<&FlagMask::Matches>("Matches", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                mrt::kMethodHideBySig);
}

MRT_CLASS(InterfaceMarker, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "InterfaceMarker") {}
MRT_CLASS(WorldMarker, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "WorldMarker") {}

MRT_CLASS(PlainRecord, mrt::Object, GameLiterals::kImage, "", "PlainRecord")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
}
} // namespace Game
