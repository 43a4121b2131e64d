/*
 * Checks once per Update whether a player is near and reports the start of each visit to the
 * subclass. The registry supplies the players, and the subclass is reached through the runtime's
 * virtual call. IsInside carries the state of the visit from one Update to the next, and OnEnable
 * clears it.
 */
#include "game/gameplay/triggers/PlayerProximityTrigger.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"
#include <cmath>

namespace Game
{
namespace
{
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;

} // namespace

// Depth is ignored: (0, 0, 5) and (3, 4, -2) are 5 apart.
float PlanarDistance(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Squaring both sides saves a square root. The limit itself does not count: at distance 5, a reach
// of 4 plus a radius of 1 gives 25 < 25, which is false. The sum must not be negative, since
// squaring would hide its sign.
bool WithinReach(QuarnEngine::Vector3 point, QuarnEngine::Vector3 bodyPosition, float reach, float bodyRadius)
{
    const float dx = point.x - bodyPosition.x;
    const float dy = point.y - bodyPosition.y;
    const float limit = reach + bodyRadius;
    return dx * dx + dy * dy < limit * limit;
}

// The C++ method is not virtual, so a direct call would run the base version; this goes through
// the runtime to find the override. The lookup is done once and kept.
bool PlayerProximityTrigger::CallUsesAllPlayers(PlayerProximityTrigger* trigger)
{
    static const mrt::MethodInfo* s_Method =
        RequiredMethod(mrt::GetClass<PlayerProximityTrigger>(), "UsesAllPlayers", 0);
    return mrt::CallVirtual<bool>(s_Method, trigger);
}

void PlayerProximityTrigger::CallOnPlayerEnter(PlayerProximityTrigger* trigger, Player* player, float reach)
{
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<PlayerProximityTrigger>(), "OnPlayerEnter", 2);
    mrt::CallVirtual<void>(s_Method, trigger, player, reach);
}

void PlayerProximityTrigger::Update()
{
    PlayerList* players = PlayerRegistry::GetPlayers(CallUsesAllPlayers(this));
    const QuarnEngine::Vector3 position = get_transform()->get_position();
    for (int32_t i = 0; i < ListCount(players); ++i)
    {
        Player* player = ListAt(players, i);
        // A registry entry may refer to a player that no longer exists; it is passed over.
        if (!QuarnEngine::Object::op_Implicit(player))
            continue;
        const float reach = Radius + Checked(Player::CallGetBody(player))->get_Radius();
        if (PlanarDistance(position, player->get_transform()->get_position()) < reach)
        {
            // The callback runs before the flag is set, so it still sees IsInside as false.
            if (!IsInside)
            {
                CallOnPlayerEnter(this, player, reach);
                IsInside = true;
            }
            // If the announced player leaves while another is within reach, the visit goes on and
            // the other is not announced.
            return;
        }
    }
    IsInside = false;
}

void PlayerProximityTrigger::OnDrawGizmos()
{
    QuarnEngine::Gizmos::set_color(QuarnEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Shows Radius alone; Update adds the body radius, so a player enters before its centre
    // touches the sphere.
    QuarnEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), Radius);
}

MRT_CLASS(PlayerProximityTrigger, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PlayerProximityTrigger")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrAbstract);
    c.Field("Radius", &PlayerProximityTrigger::Radius);
    c.Field("RadiusSquared", &PlayerProximityTrigger::RadiusSquared, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Field("IsInside", &PlayerProximityTrigger::IsInside, mrt::kFieldPublic | mrt::kFieldNotSerialized);
    c.Method<&PlayerProximityTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PlayerProximityTrigger::UsesAllPlayers>("UsesAllPlayers", kNewVirtual);
    // The string and the two parameters must agree with the lookup in CallOnPlayerEnter.
    c.AbstractMethod<void(Player*, float)>("OnPlayerEnter");
    c.Method<&PlayerProximityTrigger::Awake>("Awake", kEngineCallback);
    c.Method<&PlayerProximityTrigger::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&PlayerProximityTrigger::Update>("Update", kEngineCallback);
    c.Method<&PlayerProximityTrigger::OnDrawGizmos>("OnDrawGizmos", kEngineCallback);
}
} // namespace Game
