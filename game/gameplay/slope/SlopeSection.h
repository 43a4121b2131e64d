#pragma once
// The records the slope keeps of its ground: a raised structure laid over the
// terrain (a section), a streamed chunk of terrain samples with the markers of
// the terrain segments that start in it, and a location of such a segment.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct Slope;

// The terrain shape a segment of the slope was generated from; the slope
// reads its id. Its generation settings come with the terrain generator.
struct SlopeTemplate : QuarnEngine::ScriptableObject
{
    mrt::String* Id;
};

// A raised structure (a ramp, a bridge) over the terrain. Its points are
// filled by its builder; the slope only reads them.
struct SlopeSection : QuarnEngine::MonoBehaviour
{
    int32_t SlopeIndex;
    float Step;
    int32_t PointCount;
    // Walkable top, structure base and the ground below, `Step` apart in x.
    mrt::ArrayOf<QuarnEngine::Vector3>* Surface;
    mrt::ArrayOf<QuarnEngine::Vector3>* Underside;
    mrt::ArrayOf<QuarnEngine::Vector3>* Ground;
    // Corners of everything the structure produced, ramps included.
    QuarnEngine::Vector2 BoundsMin;
    QuarnEngine::Vector2 BoundsMax;
    // Corners of the valid top and underside points.
    QuarnEngine::Vector2 Start;
    QuarnEngine::Vector2 End;

    // Empty: the start corners at +max float and the end corners at -max,
    // so that the section covers no x.
    void Constructor();
};

// Where a terrain segment starts inside a chunk and which template shaped it.
struct SegmentMarker : mrt::Object
{
    int32_t LocalIndex;
    int32_t Steps;
    SlopeTemplate* Template;
};
using SegmentMarkerList = mrt::corlib::List<SegmentMarker*>;

// One streamed chunk of terrain: ChunkColumns + 1 samples from StartSample
// to EndSample inclusive, with unit normals.
struct SlopeChunk : mrt::Object
{
    QuarnEngine::GameObject* Root;
    QuarnEngine::Mesh* SurfaceMesh;
    QuarnEngine::Mesh* EdgeMesh;
    mrt::ArrayOf<QuarnEngine::Vector3>* Points;
    mrt::ArrayOf<QuarnEngine::Vector3>* Normals;
    int32_t StartSample;
    int32_t EndSample;
    SegmentMarkerList* Markers;

    void Constructor();
};

// A terrain segment found by position: the slope, the chunk's index in its
// chunk list and the marker's index in that chunk.
struct SlopeLocation : mrt::Object
{
    Slope* Slope_; // managed name "Slope"
    int32_t ChunkIndex;
    int32_t MarkerIndex;

    static SlopeLocation* New(Slope* slope, int32_t chunkIndex, int32_t markerIndex);
    // Whether a template of the ids shapes the terrain from this segment up
    // to x = fromX + length (length 0: this segment only).
    bool HasTemplateAhead(mrt::ArrayOf<mrt::String*>* ids, int32_t fromX, int32_t length);
};
} // namespace Game
