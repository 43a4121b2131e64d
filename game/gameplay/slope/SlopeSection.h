#pragma once
// The records the slope keeps of its ground: a raised structure laid over the
// terrain (a section), a streamed chunk of terrain samples with the markers of
// the terrain segments that start in it, and a location of such a segment.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include "game/gameplay/slope/SlopeTemplate.h"

namespace Game
{
struct Slope;

struct MeshStrip;
struct PlacementRule;

// A raised structure (a ridge over the terrain) that builds itself column by
// column from the slope's surface while the slope grows, then shows its four
// strips, scatters scenery and keeps the placer off its ramps. The slope
// reads its points.
struct SlopeSection : QuarnEngine::MonoBehaviour
{
    // Settings.
    int32_t SlopeIndex;
    float Step;
    float LipHeight;
    float MinMound;
    float MaxMound;
    int32_t PlannedSteps;
    int32_t StartSteps;
    int32_t RiseSteps;
    int32_t EndSteps;
    int32_t FallSteps;
    int32_t SteepFallSteps;
    int32_t ClearanceIndex;
    float MoundBulge;
    float Depth;
    float WobbleHeight;
    float WobblePeriod;
    float FaceSetback;
    float FaceDrop;
    float RimDepth;
    float SteepAngle;
    QuarnEngine::Material* FaceMaterial;
    QuarnEngine::Material* RimMaterial;
    QuarnEngine::Material* MoundMaterial;
    QuarnEngine::Material* LipMaterial;
    int32_t FaceUvLength;
    int32_t RimUvTile;
    int32_t MoundUvTile;
    int32_t LipUvTile;
    PlacementRule* GroundScenery;
    PlacementRule* UndersideScenery;

    // Run-time state.
    MeshStrip* FaceStrip;
    MeshStrip* RimStrip;
    MeshStrip* MoundStrip;
    MeshStrip* LipStrip;
    int32_t PointCount;
    // Walkable top, structure base and the ground below, `Step` apart in x.
    mrt::ArrayOf<QuarnEngine::Vector3>* Surface;
    mrt::ArrayOf<QuarnEngine::Vector3>* Underside;
    mrt::ArrayOf<QuarnEngine::Vector3>* Ground;
    int32_t StepIndex;
    int32_t EndStep;
    int32_t CurrentFallSteps;
    QuarnEngine::Vector3 BuildCursor;
    bool IsFinished;
    // Corners of everything the structure produced, ramps included.
    QuarnEngine::Vector2 BoundsMin;
    QuarnEngine::Vector2 BoundsMax;
    // Corners of the valid top and underside points.
    QuarnEngine::Vector2 Start;
    QuarnEngine::Vector2 End;

    // Settings at their defaults; empty: the start corners at +max float and
    // the end corners at -max, so that the section covers no x.
    void Constructor();
    // Creates the four strips and the point arrays.
    // The most steps a level file may plan for a section (ten times the
    // game's own): each is a column of four strips and three point lists,
    // made as the section wakes.
    static constexpr int32_t kMaxPlannedSteps = 2000;
    // Makes the strips and point lists of PlannedSteps columns (the ramps'
    // StartSteps and EndSteps within them; past that, damage named once that
    // reads as the default).
    void Awake();
    // Restarts the build at the section's position and registers with the slope.
    void OnEnable();
    void Update() { Build(); }
    void OnDisable();
    // Builds as many steps as the slope has surface for.
    void Build();
    // Shows the strips, places scenery and reserves the ramps.
    void Finish();
    void PlaceScenery(PlacementRule* rule, mrt::ArrayOf<QuarnEngine::Vector3>* points);
    MeshStrip* MakeTwoRowStrip(mrt::String* name, int32_t columns, QuarnEngine::Material* material, int32_t uTile);
    MeshStrip* MakeThreeRowStrip(mrt::String* name, int32_t columns, QuarnEngine::Material* material, int32_t uTile);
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
