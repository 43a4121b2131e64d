/*
 * Registers the fields of two prefab components by name; GameController::SpawnInView reads those
 * of SpawnDescriptor to place and turn an ambient object.
 */
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/GameLiterals.h"

namespace Game
{
MRT_CLASS(SpawnDescriptor, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SpawnDescriptor")
{
    c.Field("XOffset", &SpawnDescriptor::XOffset);
    c.Field("AlignToSlope", &SpawnDescriptor::AlignToSlope);
    c.Field("HeightOffset", &SpawnDescriptor::HeightOffset);
}

MRT_CLASS(StartDecoration, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "StartDecoration")
{
    c.Field("SlopeIndex", &StartDecoration::SlopeIndex);
}
} // namespace Game
