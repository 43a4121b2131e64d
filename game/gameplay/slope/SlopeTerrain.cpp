// The slope's own terrain: segments shaped by templates drawn from a weighted
// bag, sampled into a fixed pool of chunks that stream in ahead of the main
// camera and out behind it, one each per frame at most.
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "game/gameplay/slope/MeshStrip.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Vector3;

namespace
{
// Pi / 180. Templates store their angles in degrees, while the generator works in radians: 360
// becomes about 6.2832.
constexpr float kDegreesToRadians = 0.017453292f;

SegmentMarker* NewMarker(int32_t localIndex, int32_t steps, SlopeTemplate* shape)
{
    auto* marker = static_cast<SegmentMarker*>(mrt::ObjectNew(mrt::GetClass<SegmentMarker>()));
    marker->LocalIndex = localIndex;
    marker->Steps = steps;
    marker->Template = shape;
    return marker;
}

// Raises the runtime's null reference error for an unset template, before any field is read or
// written through it.
SlopeTemplate* Checked(SlopeTemplate* shape)
{
    if (shape == nullptr)
        mrt::RaiseNullReference();
    return shape;
}

// The main camera's viewport point (vx, vy) at depth z from the camera.
Vector3 ViewPoint(float vx, float vy, float z)
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (camera == nullptr)
        mrt::RaiseNullReference();
    return camera->ViewportToWorldPoint(Vector3(vx, vy, z));
}

// Callers subtract this from a world z to get the depth ViewPoint wants: with the camera at z =
// -10, a slope at z = 0 lies at depth 10.
float CameraZ()
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (camera == nullptr)
        mrt::RaiseNullReference();
    return camera->get_transform()->get_position().z;
}

QuarnEngine::Mesh* NewMesh()
{
    auto* mesh = static_cast<QuarnEngine::Mesh*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Mesh>()));
    mesh->Constructor();
    return mesh;
}
} // namespace

// The wave term 0.5 * sin - 0.5 runs from 0 down to -1, so the height runs from Origin.y to
// Origin.y + Amplitude. With the defaults (start 90, span 360 degrees) step 0 sits on Origin, the
// middle step at 270 degrees is a full Amplitude higher, and the last step is back at Origin.y.
// With a span of 180 the segment ends Amplitude higher. Steps must not be 0, as it divides.
Vector3 SegmentGenerator::GetPoint() const
{
    const float theta = StartAngle + Span * (float(Current) / float(Steps));
    return Vector3(Origin.x + float(Current) * StepLength, Origin.y - Amplitude * (0.5f * Mathf::Sin(theta) - 0.5f), Origin.z);
}

void SlopeTemplate::CheckStoredSizes()
{
    // MinSteps goes first because its corrected value is the lower limit of MaxSteps and part of
    // its default: with MinSteps 60 a MaxSteps of 30 becomes 60, with MinSteps 10 a MaxSteps of 5
    // becomes 40.
    CheckStoredInt(this, "MinSteps", MinSteps, 1, kMaxSteps, 10);
    CheckStoredInt(this, "MaxSteps", MaxSteps, MinSteps, kMaxSteps, std::max(MinSteps, 40));
    CheckStoredSize(this, "Weight", Weight, kMaxWeight, 1);
}

void SlopeTemplate::Constructor()
{
    Id = mrt::StringNew(GameLiterals::kSlopeTemplateDefaultId);
    Weight = 1;
    MinRun = 1000.0f;
    MinSteps = 10;
    MaxSteps = 40;
    MinAmplitude = 1.0f;
    MaxAmplitude = 4.0f;
    // A full turn from 90 degrees: the default segment is one hill that ends at the height it
    // started from.
    SpanDegrees = 360.0f;
    StartDegrees = 90.0f;
    PropFlags = -1;
}

// Triangles and uvs are set once here; BuildNextChunk rewrites the vertices alone. Three vertices
// per sample, and one sample more than there are columns.
QuarnEngine::Mesh* Slope::BuildSurfaceMesh()
{
    QuarnEngine::Mesh* mesh = NewMesh();
    mesh->set_vertices(mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), 3 * int64_t(ChunkColumns + 1)));
    mesh->set_triangles(StripLayout::Triangles(ChunkColumns, true));
    mesh->set_uv(StripLayout::Uvs(ChunkColumns, true, float(UvRepeat), UvMiddle));
    return mesh;
}

QuarnEngine::Mesh* Slope::BuildEdgeMesh()
{
    QuarnEngine::Mesh* mesh = NewMesh();
    mesh->set_vertices(mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), 2 * int64_t(ChunkColumns + 1)));
    mesh->set_triangles(StripLayout::Triangles(ChunkColumns, false));
    mesh->set_uv(StripLayout::Uvs(ChunkColumns, false, float(UvRepeat), 0.5f));
    return mesh;
}

// A new chunk goes into the pool inactive and without terrain; BuildNextChunk fills and shows it.
// Its arrays and meshes are sized by ChunkColumns here and reused for each later stretch, so
// ChunkColumns must not change once chunks exist.
void Slope::CreateChunk()
{
    auto* chunk = static_cast<SlopeChunk*>(mrt::ObjectNew(mrt::GetClass<SlopeChunk>()));
    chunk->Constructor();
    chunk->Points = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), ChunkColumns + 1);
    chunk->Normals = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), ChunkColumns + 1);

    chunk->Root = QuarnEngine::GameObject::New(mrt::StringNew(GameLiterals::kSlopeChunkName));
    chunk->Root->get_transform()->set_parent(get_transform());
    // The filters share the meshes the chunk rewrites.
    chunk->SurfaceMesh = BuildSurfaceMesh();
    chunk->Root->AddComponent<QuarnEngine::MeshFilter>()->set_mesh(chunk->SurfaceMesh);
    chunk->Root->AddComponent<QuarnEngine::MeshRenderer>()->set_material(SurfaceMaterial);

    QuarnEngine::GameObject* edge = QuarnEngine::GameObject::New(mrt::StringNew(GameLiterals::kSlopeChunkEdgeName));
    edge->get_transform()->set_parent(chunk->Root->get_transform());
    chunk->EdgeMesh = BuildEdgeMesh();
    edge->AddComponent<QuarnEngine::MeshFilter>()->set_mesh(chunk->EdgeMesh);
    edge->AddComponent<QuarnEngine::MeshRenderer>()->set_material(EdgeMaterial);

    chunk->Root->SetActive(false);
    ListAdd(ChunkPool, chunk);
}

// Does nothing while chunks are out, so it can be called again, also through a follower. Otherwise
// it starts the terrain afresh at the left edge of the view and fills it until the pool is empty
// or the leader's ground ends.
void Slope::Rebuild()
{
    if (ListCount(Chunks) != 0)
        return;
    // A slope disabled before its first frame has not started yet.
    FillMainSlot();
    // OnDisable returns chunks to the pool without hiding them, so they are hidden here.
    for (int32_t i = 0; i < ListCount(ChunkPool); ++i)
        ListAt(ChunkPool, i)->Root->SetActive(false);
    // The leader needs its ground first: StartSegment and BuildNextChunk below read its surface
    // height.
    if (Slope* leader = Leader())
        leader->Rebuild();
    const float z = get_transform()->get_position().z;
    // Snaps the start to the sample grid, so that sample k lies at x = k * UnitLength. With
    // UnitLength 0.5 a left edge at x = 3.3 gives k = 6 and a start at x = 3.0.
    const int32_t k = Mathf::FloorToInt(ViewPoint(0.0f, 0.5f, z - CameraZ()).x / UnitLength);
    const Vector3 start(float(k) * UnitLength, StartHeight, z);
    DistanceOrigin = Mathf::FloorToInt(start.x);
    CurrentTemplate = InitialTemplate;
    TemplateStartDistance = 0;
    StartSegment(k, start);
    while (ListCount(ChunkPool) != 0 && BuildNextChunk())
    {
    }
}

// Sets the generator up for a segment of CurrentTemplate from the given point, then picks the
// template of the segment after it. From then on CurrentTemplate may differ from
// Generator.Template, which is the one shaping the ground.
void Slope::StartSegment(int32_t startSample, Vector3 start)
{
    SlopeTemplate* shape = Checked(CurrentTemplate);
    // The initial template need not be in Templates, so the bag's check may not have reached it.
    // The check also keeps the step range at 1 or more, for GetPoint's division.
    shape->CheckStoredSizes();
    Generator.Origin = start;
    Generator.Span = shape->SpanDegrees * kDegreesToRadians;
    Generator.StartAngle = shape->StartDegrees * kDegreesToRadians;
    Generator.StepLength = UnitLength;
    Generator.Steps = QuarnEngine::Random::Range(shape->MinSteps, shape->MaxSteps);
    Generator.StartSample = startSample;
    Generator.Current = 0;

    float base = 0.0f;
    float height = 0.0f;
    if (Slope* leader = Leader())
    {
        // Steps has to be drawn before this, as it fixes where the segment ends. Starting at x =
        // 100, y = 5 with 40 steps of 0.5, the leader is asked at x = 120; a height of 7 there
        // makes base 2. A half-turn template then ends above the leader's ground by just the
        // random amplitude. If the leader has no surface there, base stays 0.
        if (leader->TryGetSurfaceHeight(start.x + Generator.StepLength * float(Generator.Steps), height))
            base = height - start.y;
    }
    Generator.Amplitude = base + QuarnEngine::Random::Range(shape->MinAmplitude, shape->MaxAmplitude);
    Generator.Template = shape;

    // Segment props and reserved ranges go through the main placer; without
    // one they are skipped, said once.
    if (shape->PropRule != nullptr || shape->ReserveClearance)
    {
        SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
        if (Exists(placer))
        {
            if (shape->PropRule != nullptr)
                placer->TryPlaceAt(shape->PropRule, shape->PropFlags, start, QuarnEngine::Quaternion::get_identity());
            if (shape->ReserveClearance)
                placer->AddClearance(start, Vector3(start.x + Generator.StepLength * float(Generator.Steps), start.y, start.z));
        }
        else if (!Statics().NoPlacerReported)
        {
            Statics().NoPlacerReported = true;
            QuarnEngine::Debug::LogWarning(mrt::StringNew(GameLiterals::kSlopeNoMainPlacer));
        }
    }
    ChooseNextTemplate();
}

// Keeps the current template until it has run for MinRun, measured at the start of the segment
// just begun. With MinRun 1000 and a template taken up at 0, a segment starting at 990 changes
// nothing, while one starting at 1010 lets the next segment have a new template.
void Slope::ChooseNextTemplate()
{
    const int32_t d = Mathf::FloorToInt(Generator.Origin.x - float(DistanceOrigin));
    if (float(d - TemplateStartDistance) < Checked(CurrentTemplate)->MinRun)
        return;
    if (ListCount(TemplateBag) == 0)
        RefillTemplateBag();
    const int32_t count = ListCount(TemplateBag);
    // Each entry gets one look. Those not yet available at this distance go to the back and keep
    // their place in the bag; the chosen one stays out until a refill.
    for (int32_t i = 0; i < count; ++i)
    {
        SlopeTemplate* candidate = Checked(ListAt(TemplateBag, 0));
        ListRemoveAt(TemplateBag, 0);
        if (candidate->IsAvailable(d))
        {
            CurrentTemplate = candidate;
            TemplateStartDistance = d;
            return;
        }
        ListAdd(TemplateBag, candidate);
    }
    // No entry was available: CurrentTemplate stays, and the next segment start tries again with a
    // fresh bag.
    RefillTemplateBag();
}

void Slope::RefillTemplateBag()
{
    ListClear(TemplateBag);
    if (Templates != nullptr)
        for (int64_t i = 0; i < Templates->Length(); ++i)
        {
            SlopeTemplate* shape = Checked(Templates->Items()[i]);
            shape->CheckStoredSizes();
            // Weights become copies: weights 3 and 1 make a bag of four, from which the first
            // template is drawn three times before the bag runs out, if distance allows.
            for (int32_t w = 0; w < shape->Weight; ++w)
                ListAdd(TemplateBag, shape);
        }
    GameUtils::ListShuffle(TemplateBag);
}

bool Slope::BuildNextChunk()
{
    if (ListCount(ChunkPool) == 0)
        return false;
    const int32_t columns = ChunkColumns;
    if (Slope* leader = Leader())
    {
        const int32_t stepsLeft = Generator.Steps - Generator.Current;
        // With fewer steps left than columns, a new segment will start inside this chunk and ask
        // the leader for its height further on. CurrentTemplate is already that segment's
        // template. Refusing here, before the pool or generator is touched, lets a later frame
        // simply try again.
        if (stepsLeft < columns)
        {
            const Vector3 p = Generator.GetPoint();
            const int32_t reach =
                Mathf::CeilToInt(float(columns - stepsLeft + Checked(CurrentTemplate)->MaxSteps) * UnitLength);
            float height = 0.0f;
            if (!leader->TryGetSurfaceHeight(p.x + float(reach), height))
                return false;
        }
    }
    SlopeChunk* chunk = ListAt(ChunkPool, 0);
    ListRemoveAt(ChunkPool, 0);
    const int32_t chunkStart = Generator.StartSample + Generator.Current;
    const Vector3 first = Generator.GetPoint();
    ListClear(chunk->Markers);
    // The segment already running gets a marker at index 0, even if it began in an earlier chunk.
    // If it ends exactly on the first sample, the loop adds the next segment's marker at index 0
    // too.
    ListAdd(chunk->Markers, NewMarker(0, Generator.Steps, Generator.Template));

    mrt::ArrayOf<Vector3>* surface = chunk->SurfaceMesh->get_vertices();
    mrt::ArrayOf<Vector3>* edge = chunk->EdgeMesh->get_vertices();
    const Vector3 skirt(0.0f, SkirtOffset.x, SkirtOffset.y);
    const Vector3 base(0.0f, BaseOffset.x, BaseOffset.y);
    const Vector3 lift(0.0f, EdgeLift, 0.0f);
    Vector3* points = chunk->Points->Items();
    for (int32_t j = 0; j <= columns; ++j)
    {
        const Vector3 p = Generator.GetPoint();
        const Vector3 local = p - first;
        // Vertices are relative to the first point, where the root is placed below; Points keeps
        // world positions.
        surface->At(3 * j) = local;
        surface->At(3 * j + 1) = local - skirt;
        surface->At(3 * j + 2) = local - base;
        edge->At(2 * j) = local + lift;
        edge->At(2 * j + 1) = local;
        points[j] = p;
        // Leaves before the generator advances, so the next chunk begins with this same sample:
        // its StartSample equals this chunk's EndSample and no gap opens.
        if (j == columns)
            break;
        const int32_t old = Generator.Current++;
        // Point p was the segment's last, step Steps, and also serves as step 0 of the next one,
        // hence Current = 1. With 40 steps and Current 40 at j = 5, the new segment starts at
        // index 5 and j = 6 samples its step 1.
        if (old >= Generator.Steps)
        {
            StartSegment(Generator.StartSample + Generator.Steps, p);
            Generator.Current = 1;
            ListAdd(chunk->Markers, NewMarker(j, Generator.Steps, Generator.Template));
        }
    }

    Vector3* normals = chunk->Normals->Items();
    normals[0] = GeometryUtils::SegmentNormal(points[0], points[1]);
    // Inner normals span both neighbours, which smooths the bends; the two end samples have one
    // neighbour in the chunk and use that single segment.
    for (int32_t i = 1; i < columns; ++i)
        normals[i] = GeometryUtils::SegmentNormal(points[i - 1], points[i + 1]);
    normals[columns] = GeometryUtils::SegmentNormal(points[columns - 1], points[columns]);

    chunk->Root->get_transform()->set_position(first);
    chunk->SurfaceMesh->set_vertices(surface);
    chunk->SurfaceMesh->RecalculateBounds();
    chunk->EdgeMesh->set_vertices(edge);
    chunk->EdgeMesh->RecalculateBounds();
    chunk->StartSample = chunkStart;
    chunk->EndSample = chunkStart + columns;
    chunk->Root->SetActive(true);
    ListAdd(Chunks, chunk);
    return true;
}

void Slope::Update()
{
    if (ListCount(Chunks) == 0)
        return;
    if (SlopeIndex == 0)
    {
        GameController* controller = GameController::get_Instance();
        if (Exists(controller) && controller->get_IsAtTitle())
            return;
    }
    const float z = get_transform()->get_position().z;
    const int32_t f = Mathf::FloorToInt(ViewPoint(1.0f, 0.0f, z).x / UnitLength);
    // The newest chunk must end at least AheadUnits samples past the right edge: with EndSample
    // 200 and AheadUnits 30, building starts once f reaches 171. An empty pool or a short leader
    // just delays it to a later frame.
    if (ListAt(Chunks, ListCount(Chunks) - 1)->EndSample - AheadUnits < f)
        BuildNextChunk();
    // Viewport x = -1 is one screen width left of the visible edge, so a chunk is well out of
    // sight before it is reused.
    const int32_t b = Mathf::FloorToInt(ViewPoint(-1.0f, 0.0f, z - CameraZ()).x / UnitLength);
    SlopeChunk* oldest = ListAt(Chunks, 0);
    if (b > oldest->EndSample + BehindUnits)
    {
        oldest->Root->SetActive(false);
        ListAdd(ChunkPool, oldest);
        ListRemoveAt(Chunks, 0);
    }
}

// Emptying Chunks is what lets the next Rebuild run past its first test; the bag is refilled when
// a template is next needed.
void Slope::OnDisable()
{
    for (int32_t i = 0; i < ListCount(Chunks); ++i)
        ListAdd(ChunkPool, ListAt(Chunks, i));
    ListClear(Chunks);
    ListClear(TemplateBag);
    ListClear(Colliders);
}

MRT_LIST_INSTANCE(Game::SlopeTemplate*)

MRT_VALUETYPE(SegmentGenerator, GameLiterals::kImage, "", "SegmentGenerator")
{
    c.Field("Origin", &SegmentGenerator::Origin);
    c.Field("Amplitude", &SegmentGenerator::Amplitude);
    c.Field("Span", &SegmentGenerator::Span);
    c.Field("StartAngle", &SegmentGenerator::StartAngle);
    c.Field("StepLength", &SegmentGenerator::StepLength);
    c.Field("Steps", &SegmentGenerator::Steps);
    c.Field("StartSample", &SegmentGenerator::StartSample);
    c.Field("Current", &SegmentGenerator::Current);
    c.Field("Template", &SegmentGenerator::Template);
    c.Method<&SegmentGenerator::GetPoint>("GetPoint");
}

// These strings are the managed names of the members. CheckStoredSizes has no entry and is called
// from C++ alone.
MRT_CLASS(SlopeTemplate, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SlopeTemplate")
{
    c.Field("Id", &SlopeTemplate::Id);
    c.Field("Weight", &SlopeTemplate::Weight);
    c.Field("MinDistance", &SlopeTemplate::MinDistance);
    c.Field("MinRun", &SlopeTemplate::MinRun);
    c.Field("MinSteps", &SlopeTemplate::MinSteps);
    c.Field("MaxSteps", &SlopeTemplate::MaxSteps);
    c.Field("MinAmplitude", &SlopeTemplate::MinAmplitude);
    c.Field("MaxAmplitude", &SlopeTemplate::MaxAmplitude);
    c.Field("SpanDegrees", &SlopeTemplate::SpanDegrees);
    c.Field("StartDegrees", &SlopeTemplate::StartDegrees);
    c.Field("PropRule", &SlopeTemplate::PropRule);
    c.Field("PropFlags", &SlopeTemplate::PropFlags);
    c.Field("ReserveClearance", &SlopeTemplate::ReserveClearance);
    c.Field("GoalFlags", &SlopeTemplate::GoalFlags);
    c.Method<&SlopeTemplate::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SlopeTemplate::IsAvailable>("IsAvailable");
}

} // namespace Game
