/*
 * Tests on each update whether the current player's position lies in an axis-aligned rectangle
 * centred on the object and, if so, asks for a crash. Awake must run first, because Contains reads
 * the half extents that it derives from Size.
 */
#include "game/services/HazardBox.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;

void HazardBox::Constructor() { Size = QE::Vector2(1.0f, 1.0f); }

// Taken once, so a later change of Size alters the drawn gizmo but not the tested area.
void HazardBox::Awake() { HalfSize = QE::Vector2(Size.x * 0.5f, Size.y * 0.5f); }

bool HazardBox::Contains(QE::Vector3 point)
{
    const QE::Vector3 box = get_transform()->get_position();
    const float dx = box.x - point.x;
    const float dy = box.y - point.y;
    // Edges count as inside: with Size (1, 1) a box at x = 3 reaches from 2.5 to 3.5. Only the
    // transform's position enters, so rotation and scale do not change the area.
    return -HalfSize.x <= dx && dx <= HalfSize.x && -HalfSize.y <= dy && dy <= HalfSize.y;
}

void HazardBox::Update()
{
    Player* player = CurrentPlayer();
    if (!QE::Object::op_Implicit(player))
        return;
    if (Contains(player->get_transform()->get_position()))
        HazardContact(player);
}

void HazardBox::OnDrawGizmos()
{
    QE::Gizmos::set_color(QE::Color(1.0f, 0.0f, 0.0f, 1.0f));
    QE::Gizmos::DrawWireCube(get_transform()->get_position(), QE::Vector3(Size.x, Size.y, 0.0f));
}

Player* HazardBox::CurrentPlayer() { return Player::get_Current(); }

void HazardBox::HazardContact(Player* player)
{
    if (player == nullptr)
        mrt::RaiseNullReference();
    player->CrashIfPresent();
}

MRT_CLASS(HazardBox, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HazardBox")
{
    c.Field("Size", &HazardBox::Size);
    c.Field("HalfSize", &HazardBox::HalfSize, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&HazardBox::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HazardBox::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&HazardBox::Update>("Update", mrt::kMethodPrivate);
    c.Method<&HazardBox::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
    c.Method<&HazardBox::Contains>("Contains");
}
} // namespace Game
