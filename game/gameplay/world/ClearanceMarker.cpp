/*
 * Reserves a stretch along x with the main placer once at start, and draws the same stretch as a
 * gizmo.
 */
#include "game/gameplay/world/ClearanceMarker.h"
#include "game/GameLiterals.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;

void ClearanceMarker::Start()
{
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    // The placer has to exist by the time Start runs, since the reservation is not retried.
    if (!QE::Object::op_Implicit(placer))
        return;
    const QE::Vector3 position = get_transform()->get_position();
    // The range runs toward positive x only: with the default Length of 10, a marker at x = 40
    // reserves 40 to 50.
    placer->AddClearance(position, position + QE::Vector3(Length, 0.0f, 0.0f));
}

void ClearanceMarker::OnDrawGizmos()
{
    QE::Gizmos::set_color(QE::Color::get_red());
    // The cube is placed by its centre, hence the half length.
    QE::Gizmos::DrawCube(get_transform()->get_position() + QE::Vector3(Length * 0.5f, 0.0f, 0.0f),
                         QE::Vector3(Length, 1.0f, 0.0f));
}

MRT_CLASS(ClearanceMarker, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ClearanceMarker")
{
    c.Field("Length", &ClearanceMarker::Length);
    c.Method<&ClearanceMarker::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ClearanceMarker::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ClearanceMarker::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}

MRT_CLASS(EmptyMarker, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "EmptyMarker") {}
} // namespace Game
