/*
 * Decides whether a boost item or a form item can be spent on the current player, and carries out
 * its effect. Both classes work in two steps: DoCanUse checks the player, the stock and the tier,
 * and DoApply then acts without repeating those checks, so it relies on DoCanUse having just
 * passed. The registrations at the end expose the pair to the runtime as overrides named CanUse
 * and Apply.
 */
#include "game/gameplay/player/ItemEffects.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtRegistry.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;
using QE::Quaternion;
using QE::Vector3;

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr int32_t kTopTier = 4;

// Equals the inverse only for a quaternion of length one, which Quaternion::Euler gives.
Quaternion Conjugate(Quaternion q) { return Quaternion(-q.x, -q.y, -q.z, q.w); }
} // namespace

bool BoostItem::DoCanUse()
{
    Player* player = Player::get_Current();
    if (!Exists(player) || get_Count() < 1)
        return false;
    if (Player::CallGetBoostTier(player) >= tier)
        return false;
    return Player::CallCanBoostTo(player, tier);
}

void BoostItem::DoApply() { Player::CallBoostUp(Player::get_Current(), tier); }

void FormItem::Constructor()
{
    pushSpeed = 10.0f;
    minRoll = -60.0f;
    maxRoll = 60.0f;
    excludedForms = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 0);
}

bool FormItem::DoCanUse()
{
    Player* player = Player::get_Current();
    if (!Exists(player) || get_Count() < 1)
        return false;
    if (Player::CallGetBoostTier(player) == kTopTier)
        return false;
    mrt::String* form = Player::CallGetFormId(player);
    // A null list excludes nothing, so the item then works for any form below the top tier.
    for (int64_t i = 0; excludedForms != nullptr && i < int64_t(excludedForms->Length()); ++i)
        if (TextEquals(form, excludedForms->Items()[i]))
            return false;
    return true;
}

float FormItem::ClampRoll(float roll, float minRoll, float maxRoll)
{
    // Angles above 180 stand for a negative roll, so the lower limit is raised by a full turn
    // before the comparison. With limits -60 and 60, 330 stays 330, 200 becomes 300 and 90 becomes
    // 60.
    return roll > 180.0f ? std::max(roll, minRoll + 360.0f) : std::min(roll, maxRoll);
}

void FormItem::DoApply()
{
    Player* player = Player::get_Current();
    QE::Transform* transform = player->get_transform();
    const Vector3 euler = transform->get_eulerAngles();
    const Quaternion rotation = Quaternion::Euler(euler.x, euler.y, ClampRoll(euler.z, minRoll, maxRoll));
    Vector3 push = Vector3::get_zero();
    if (pushSpeed > 0.0f)
    {
        MotionBody* body = Player::CallGetBody(player);
        const Vector3 velocity = Exists(body) ? body->velocity : Vector3::get_zero();
        const float d = Vector3::Dot(rotation * Vector3(1.0f, 0.0f, 0.0f), velocity);
        // The form switch takes the push as the whole new velocity in the
        // frame of the rotation: the old velocity in that frame plus the
        // missing speed along the forward axis.
        if (d < pushSpeed)
            push = Conjugate(rotation) * velocity + Vector3(pushSpeed - d, 0.0f, 0.0f);
    }
    // A push left at zero makes ReplaceWithForm carry the old velocity over unchanged. With
    // pushSpeed 10 and 4 already along the axis, the push has 10 as its x part.
    player->ReplaceWithForm(formPrefab, fallbackTier, nullptr, false, true, transform->get_position(), rotation, push);
}

MRT_CLASS(BoostItem, StockItem, GameLiterals::kImage, "", "BoostItem")
{
    c.Field("tier", &BoostItem::tier);
    c.Method<&BoostItem::Constructor>(".ctor", kCtor);
    c.Method<&BoostItem::DoCanUse>("CanUse", kOverride);
    c.Method<&BoostItem::DoApply>("Apply", kOverride);
}

MRT_CLASS(FormItem, StockItem, GameLiterals::kImage, "", "FormItem")
{
    c.Field("formPrefab", &FormItem::formPrefab);
    c.Field("pushSpeed", &FormItem::pushSpeed);
    c.Field("fallbackTier", &FormItem::fallbackTier);
    c.Field("minRoll", &FormItem::minRoll);
    c.Field("maxRoll", &FormItem::maxRoll);
    c.Field("excludedForms", &FormItem::excludedForms);
    c.Method<&FormItem::Constructor>(".ctor", kCtor);
    c.Method<&FormItem::DoCanUse>("CanUse", kOverride);
    c.Method<&FormItem::DoApply>("Apply", kOverride);
}
} // namespace Game
