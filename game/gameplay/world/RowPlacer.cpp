/*
 * Places rows of props by one rule in two ways. RowPlacer follows the slope surface, keeping its
 * progress in Position and Count so that Place can be called again and carry on. PropRow lays a
 * straight row along its own right axis in a single go, subject to a random draw. Both do nothing
 * on enable unless a run has started, and both leave acceptance of each object to the main placer.
 */
#include "game/gameplay/world/RowPlacer.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Vector3;

namespace
{
bool RunStarted()
{
    GameController* controller = GameController::get_Instance();
    return Exists(controller) && controller->get_IsRunStarted();
}
} // namespace

void RowPlacer::OnEnable()
{
    if (!RunStarted())
        return;
    Position = get_transform()->get_position();
    Count = 0;
    // Must be set before Place, which refuses to work without it.
    RowStarted = true;
    Place();
}

// Places objects until MaxCount is reached or no surface is found. Each early return leaves
// Position and Count as they are, so a later call resumes at the same object.
void RowPlacer::Place()
{
    // Only a row that a run started is placed.
    if (!RowStarted)
        return;
    Slope* slope = Slope::StoredSlope(this, "SlopeIndex", SlopeIndex);
    if (!Exists(slope) || Count >= MaxCount)
        return;
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    if (!Exists(placer))
        return;
    PlacementRule* rule = Checked(Rule);
    while (Count < MaxCount)
    {
        float height = 0.0f;
        Vector3 normal;
        if (!slope->TryGetSurfaceHeightBelow(Position.x, Position.y, height, normal))
            return;
        // The offset is meant at right angles to the surface; dividing by normal.y turns it into a
        // vertical distance. With normal.y 0.8 an offset of 2 raises the object by 2.5. The jitter
        // only adds to the offset.
        Position.y = height + (rule->HeightOffset + QE::Random::get_value() * rule->HeightJitter) / normal.y;
        const QE::Quaternion rotation = rule->AlignToSurface
                                            ? QE::Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), normal)
                                            : QE::Quaternion::get_identity();
        // A refused object does not stop the row.
        placer->TryPlaceAt(rule, Flags, Position, rotation);
        // This is the normal turned a quarter clockwise, a step along the surface. A normal of
        // (0.6, 0.8) and a spacing of 10 move the position by (8, -6).
        Position = Position + Vector3(normal.y, -normal.x, 0.0f) * float(rule->SpaceBefore + rule->Length);
        // Refused objects count as well, so MaxCount limits attempts and the loop is sure to end.
        ++Count;
    }
}

void PropRow::Constructor()
{
    Length = 10.0f;
    Chance = 0.5f;
}

void PropRow::OnEnable()
{
    // A Chance of 1 lets each draw pass; at 0.5 a draw of 0.7 leaves the row out until the next
    // enable.
    if (!RunStarted() || QE::Random::get_value() > Chance)
        return;
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    if (!Exists(placer))
        return;
    PlacementRule* rule = Checked(Rule);
    const float step = float(rule->SpaceBefore + rule->Length);
    QE::Transform* own = get_transform();
    Vector3 p = own->get_position();
    const Vector3 right = own->get_right();
    float distance = 0.0f;
    // The test comes after the placement, so even a Length of 0 makes one attempt. A Length of 10
    // with a step of 4 places at 0, 4 and 8, then stops at 12.
    do
    {
        placer->TryPlaceAt(rule, Flags, p, QE::Quaternion::get_identity());
        p = p + right * step;
        distance += step;
        // A rule without extent makes a single attempt.
    } while (distance < Length && step > 0.0f);
}

MRT_CLASS(RowPlacer, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RowPlacer")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Rule", &RowPlacer::Rule);
    c.Field("Flags", &RowPlacer::Flags);
    c.Field("SlopeIndex", &RowPlacer::SlopeIndex);
    c.Field("MaxCount", &RowPlacer::MaxCount);
    // Progress of the current row, reset by OnEnable and not serialized with the settings above.
    c.Field("Position", &RowPlacer::Position, kRunTime);
    c.Field("Count", &RowPlacer::Count, kRunTime);
    c.Field("RowStarted", &RowPlacer::RowStarted, kRunTime);
    c.Method<&RowPlacer::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&RowPlacer::Update>("Update", mrt::kMethodPrivate);
    c.Method<&RowPlacer::Place>("Place");
}

MRT_CLASS(PropRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PropRow")
{
    c.Field("Rule", &PropRow::Rule);
    c.Field("Flags", &PropRow::Flags);
    c.Field("Length", &PropRow::Length);
    c.Field("Chance", &PropRow::Chance);
    c.Method<&PropRow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PropRow::OnEnable>("OnEnable", mrt::kMethodPrivate);
}
} // namespace Game
