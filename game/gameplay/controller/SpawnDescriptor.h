#pragma once
// Components on prefabs that the game controller places: an ambient object
// of the title screen (placed by the placement rule on the same prefab, at
// the left-bottom corner of the view less its x offset, raised by its height
// offset and, when asked, turned to the slope), and a start decoration with
// the slope it stands on.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct SpawnDescriptor : QuarnEngine::MonoBehaviour
{
    int32_t XOffset;
    bool AlignToSlope;
    float HeightOffset;
};

struct StartDecoration : QuarnEngine::MonoBehaviour
{
    int32_t SlopeIndex;
};
} // namespace Game
