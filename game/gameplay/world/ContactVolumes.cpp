/*
 * Tests players against circles and boxes every frame by plain arithmetic on positions. A circle
 * reports the touch to the player itself, while a box goes through a runtime virtual call, so the
 * crash and bounce boxes inherit the test and replace only the reaction. A box's test reads
 * HalfSize, which Awake derives from Size, so Awake has to run before the first Update.
 */
#include "game/gameplay/world/ContactVolumes.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/triggers/PlayerProximityTrigger.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
// Leaves out the new-slot flag so that a derived method takes over the slot ContactBox opened.
// With the flag it would get a slot of its own, and calls made through the base method would miss
// it.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
const QE::Color kRed(1.0f, 0.0f, 0.0f, 1.0f);
} // namespace

void ContactCircle::Constructor()
{
    ContactObject::Constructor();
    Radius = 1.0f;
}

void ContactCircle::Update()
{
    PlayerList* players = PlayerRegistry::GetPlayers(true);
    const QE::Vector3 position = get_transform()->get_position();
    for (int32_t i = 0; i < ListCount(players); ++i)
    {
        Player* player = ListAt(players, i);
        if (!QE::Object::op_Implicit(player))
            continue;
        // With a Radius of 1 and a body radius of 0.5 the reach is 1.5, and a distance of exactly
        // 1.5 is no touch.
        const float reach = Radius + Checked(Player::CallGetBody(player))->get_Radius();
        if (PlanarDistance(position, player->get_transform()->get_position()) < reach)
        {
            player->HandleTouch(this);
            // At most one player is touched per frame: the first match in list order, not the
            // nearest.
            return;
        }
    }
}

void ContactCircle::OnDrawGizmos()
{
    QE::Gizmos::set_color(kRed);
    QE::Gizmos::DrawWireSphere(get_transform()->get_position(), Radius);
}

void ContactBox::Constructor()
{
    ContactObject::Constructor();
    Size = QE::Vector2(1.0f, 1.0f);
}

void ContactBox::Awake()
{
    // This Awake hides the base one, which therefore has to be called explicitly.
    ContactObject::Awake();
    // A Size of 4 by 2 gives 2 by 1. Changing Size later does not affect the test until this runs
    // again.
    HalfSize = QE::Vector2(Size.x * 0.5f, Size.y * 0.5f);
}

void ContactBox::Update()
{
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
        return;
    // The player counts as a point here; unlike the circle, the box does not add the body radius.
    // It also stays aligned to the axes whatever the object's rotation or scale.
    const QE::Vector3 v = player->get_transform()->get_position() - get_transform()->get_position();
    if (-HalfSize.x <= v.x && v.x <= HalfSize.x && -HalfSize.y <= v.y && v.y <= HalfSize.y)
        CallOnPlayerInside(this, player);
}

void ContactBox::OnDrawGizmos()
{
    QE::Gizmos::set_color(kRed);
    QE::Gizmos::DrawWireCube(get_transform()->get_position(), QE::Vector3(Size.x, Size.y, 0.0f));
}

void ContactBox::OnPlayerInside(Player* player) { Checked(player)->HandleTouch(this); }

// OnPlayerInside is not a C++ virtual, so calling it directly from Update would run the plain
// touch even for a CrashBox. The method is looked up once and cached, and the call is dispatched
// on the box's runtime class.
void ContactBox::CallOnPlayerInside(ContactBox* box, Player* player)
{
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<ContactBox>(), "OnPlayerInside", 1);
    mrt::CallVirtual<void>(s_Method, box, player);
}

void CrashBox::OnPlayerInside(Player* player) { Checked(player)->CrashIfPresent(); }

void BounceBox::OnPlayerInside(Player* player)
{
    // The order matters: a removed player is never offered the bounce and goes straight to the
    // touch.
    if (Checked(player)->IsRemoved() || !Player::CallTryBounce(player, this))
        player->HandleTouch(this);
}

MRT_CLASS(ContactCircle, ContactObject, GameLiterals::kImage, "", "ContactCircle")
{
    c.Field("Radius", &ContactCircle::Radius);
    c.Method<&ContactCircle::Constructor>(".ctor", kCtor);
    c.Method<&ContactCircle::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ContactCircle::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}

MRT_CLASS(ContactBox, ContactObject, GameLiterals::kImage, "", "ContactBox")
{
    c.Field("Size", &ContactBox::Size);
    c.Field("HalfSize", &ContactBox::HalfSize, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&ContactBox::Constructor>(".ctor", kCtor);
    c.Method<&ContactBox::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ContactBox::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ContactBox::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
    // The name and the single parameter have to match the lookup in CallOnPlayerInside.
    c.Method<&ContactBox::OnPlayerInside>("OnPlayerInside", kNewVirtual);
}

MRT_CLASS(CrashBox, ContactBox, GameLiterals::kImage, "", "CrashBox")
{
    c.Method<&CrashBox::Constructor>(".ctor", kCtor);
    c.Method<&CrashBox::OnPlayerInside>("OnPlayerInside", kOverride);
}

MRT_CLASS(BounceBox, ContactBox, GameLiterals::kImage, "", "BounceBox")
{
    c.Method<&BounceBox::Constructor>(".ctor", kCtor);
    c.Method<&BounceBox::OnPlayerInside>("OnPlayerInside", kOverride);
}
} // namespace Game
