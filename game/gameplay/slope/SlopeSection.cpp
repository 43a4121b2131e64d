// A slope section building itself over the terrain: a start ramp, a base
// band that wobbles, a mound that rises and falls along the middle, and an
// end ramp, cut short where the slope gets too steep.
#include "game/gameplay/slope/SlopeSection.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/slope/MeshStrip.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cfloat>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
constexpr float kHalfPi = 1.5707964f;

// Gives nullptr for a slope that fails Exists, so callers need just one pointer test.
Slope* LiveSlope(SlopeSection* section)
{
    Slope* slope = Slope::StoredSlope(section, "SlopeIndex", section->SlopeIndex);
    return Exists(slope) ? slope : nullptr;
}

// Scenery and clearances go to the main placer, whatever SlopeIndex the section has.
SlopeObjectPlacer* LiveMainPlacer()
{
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    return Exists(placer) ? placer : nullptr;
}

Vector2 XY(Vector3 v) { return Vector2(v.x, v.y); }
// Works on x and y separately, so the result can be a corner that neither point has: (1, 5) and
// (3, 2) give (1, 2).
Vector2 Min2(Vector2 a, Vector2 b) { return Vector2(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)); }
Vector2 Max2(Vector2 a, Vector2 b) { return Vector2(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)); }
} // namespace

// With these defaults steps 0 to 10 form the start ramp, the mound rises until step 60, stays full
// until 176, falls until 195, and steps 196 to 200 form the end ramp.
void SlopeSection::Constructor()
{
    Step = 1.0f;
    LipHeight = 0.1f;
    MinMound = 4.0f;
    MaxMound = 10.0f;
    PlannedSteps = 200;
    StartSteps = 10;
    RiseSteps = 50;
    EndSteps = 4;
    FallSteps = 20;
    SteepFallSteps = 2;
    ClearanceIndex = 3;
    MoundBulge = -5.0f;
    Depth = 10.0f;
    WobbleHeight = 3.0f;
    WobblePeriod = 10.0f;
    FaceSetback = 1.0f;
    FaceDrop = 0.5f;
    RimDepth = 2.0f;
    SteepAngle = 45.0f;
    FaceUvLength = 20;
    RimUvTile = 10;
    MoundUvTile = 10;
    LipUvTile = 10;
    // The bounds start inside out, so the first point replaces both corners.
    BoundsMin = Vector2(FLT_MAX, FLT_MAX);
    Start = Vector2(FLT_MAX, FLT_MAX);
    BoundsMax = Vector2(-FLT_MAX, -FLT_MAX);
    End = Vector2(-FLT_MAX, -FLT_MAX);
}

MeshStrip* SlopeSection::MakeTwoRowStrip(mrt::String* name, int32_t columns, QuarnEngine::Material* material, int32_t uTile)
{
    return MeshStrip::Create(get_transform(), name, columns, material, uTile, false);
}

MeshStrip* SlopeSection::MakeThreeRowStrip(mrt::String* name, int32_t columns, QuarnEngine::Material* material, int32_t uTile)
{
    return MeshStrip::Create(get_transform(), name, columns, material, uTile, true);
}

void SlopeSection::Awake()
{
    // The order matters: PlannedSteps limits StartSteps, and both limit EndSteps, so that n below
    // does not become negative.
    CheckStoredSize(this, "PlannedSteps", PlannedSteps, kMaxPlannedSteps, std::min(200, kMaxPlannedSteps));
    CheckStoredSize(this, "StartSteps", StartSteps, PlannedSteps, std::min(10, PlannedSteps));
    CheckStoredSize(this, "EndSteps", EndSteps, PlannedSteps - StartSteps, std::min(4, PlannedSteps - StartSteps));
    const int32_t n = PlannedSteps - StartSteps - EndSteps;
    FaceStrip = MakeThreeRowStrip(mrt::StringNew(GameLiterals::kSectionFaceStripName), PlannedSteps, FaceMaterial, PlannedSteps);
    RimStrip = MakeTwoRowStrip(mrt::StringNew(GameLiterals::kSectionRimStripName), n, RimMaterial, RimUvTile);
    MoundStrip = MakeThreeRowStrip(mrt::StringNew(GameLiterals::kSectionMoundStripName), n, MoundMaterial, MoundUvTile);
    LipStrip = MakeTwoRowStrip(mrt::StringNew(GameLiterals::kSectionLipStripName), n, LipMaterial, LipUvTile);
    // The middle part includes both its first and last step, hence n + 1 points. The defaults give
    // n = 186 and steps 10 to 196, which are 187 points.
    Surface = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), n + 1);
    Underside = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), n + 1);
    Ground = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), n + 1);
}

// Starts a fresh build at the section's current position, reusing the arrays and strips from
// Awake. EndStep and CurrentFallSteps are restored because a steep slope may have shortened the
// previous build.
void SlopeSection::OnEnable()
{
    BuildCursor = get_transform()->get_position();
    PointCount = 0;
    StepIndex = 0;
    EndStep = PlannedSteps;
    CurrentFallSteps = FallSteps;
    IsFinished = false;
    BoundsMin = Start = Vector2(FLT_MAX, FLT_MAX);
    BoundsMax = End = Vector2(-FLT_MAX, -FLT_MAX);
    for (MeshStrip* strip : {FaceStrip, RimStrip, MoundStrip, LipStrip})
        if (strip != nullptr)
            strip->Rewind();
    // The section registers only after its state is reset, so the slope does not meet the points
    // and bounds of the previous build.
    if (Slope* slope = LiveSlope(this))
        slope->RegisterSection(this);
}

void SlopeSection::OnDisable()
{
    for (MeshStrip* strip : {FaceStrip, RimStrip, MoundStrip, LipStrip})
        if (strip != nullptr)
            strip->Hide();
    if (Slope* slope = LiveSlope(this))
        slope->UnregisterSection(this);
}

// Builds as many steps as the terrain can answer for and may be called again to go on. BuildCursor
// and StepIndex hold the place between calls, and IsFinished ends the work.
void SlopeSection::Build()
{
    if (IsFinished)
        return;
    Slope* slope = LiveSlope(this);
    if (slope == nullptr)
        return;
    const Vector3 sectionPosition = get_transform()->get_position();
    for (;;)
    {
        float h = 0.0f;
        Vector3 normal;
        if (!slope->TryGetSurfaceHeightAndNormal(BuildCursor.x, h, normal))
            return;
        const int32_t i = StepIndex;
        // Turns a thickness measured across the slope into a vertical one. At 45 degrees normal.y
        // is 0.707 and g 1.414, so a Depth of 10 becomes 14.14 upwards.
        const float g = 1.0f / normal.y;
        float d = g * Depth;
        // WobblePeriod is a quarter of the wave. On level ground with the defaults, d is 13 at
        // step 20, back to 10 at step 30 and 7 at step 40. It starts from zero, so the band joins
        // the ramp without a jump.
        if (i > StartSteps)
            d += g * WobbleHeight * Mathf::Sin((float(i - StartSteps) / WobblePeriod) * kHalfPi);
        // The mound gives way where the base is thicker, which holds their sum at Depth + MaxMound
        // until MinMound takes over: d of 13 gives 7 and d of 7 gives 13, both 20 in total.
        const float m = Mathf::Max(MinMound, MaxMound - (d - Depth));

        // Ends the section early on steep ground, rising or falling, once the mound is fully up
        // and before it falls. A cut at step 100 sets EndStep to 106 with the defaults; the fall
        // then starts at 100, so this condition cannot hold again.
        if (i > StartSteps + RiseSteps && i < EndStep - EndSteps - CurrentFallSteps &&
            Vector3::Angle(Vector3::get_up(), normal) > SteepAngle)
        {
            CurrentFallSteps = SteepFallSteps;
            EndStep = i + SteepFallSteps + EndSteps;
        }

        // o is the height of the outline above the terrain and w the part of it that belongs to
        // the mound.
        float o = 0.0f;
        float w = 0.0f;
        if (i <= StartSteps)
            o = d * Mathf::Pow(float(i) / float(StartSteps), 1.25f);
        else if (i < EndStep - EndSteps)
        {
            if (i <= StartSteps + RiseSteps)
            {
                const float t = float(i - StartSteps) / float(RiseSteps);
                // The last factor runs from g to 1, so at t = 1 the mound reaches exactly m and
                // meets the full-height part.
                w = m * Mathf::Sin(t * kHalfPi) * Mathf::Lerp(g, 1.0f, t);
            }
            else
            {
                const int32_t fallStart = EndStep - EndSteps - CurrentFallSteps;
                // The fall starts at the full m: with 20 fall steps the sine runs from 1 at
                // fallStart down to sin(0.05 * pi / 2) on the last one.
                w = i < fallStart ? m : m * Mathf::Sin((1.0f - float(i - fallStart) / float(CurrentFallSteps)) * kHalfPi);
            }
            o = d + w;
        }
        else
        {
            // Squaring flattens the ramp towards its end: with four end steps the share of d goes
            // 1, 0.5625, 0.25, 0.0625, 0.
            const float r = float(EndStep - i) / float(EndSteps);
            o = d * r * r;
        }

        BuildCursor.y = h + o;
        // These bounds take in the ramps, while Start and End below cover only the middle part.
        BoundsMin = Min2(BoundsMin, XY(BuildCursor));
        BoundsMax = Max2(BoundsMax, XY(BuildCursor));

        // Strip vertices are relative to the section, while Surface, Underside and Ground keep
        // world positions. s is the terrain height in section space.
        const Vector3 p = BuildCursor - sectionPosition;
        const float s = p.y - o;
        const Vector3 lower(p.x, s - FaceDrop, p.z + FaceSetback);
        mrt::ArrayOf<Vector2>* faceUvs = FaceStrip->Uvs;
        if (i < StartSteps || i > EndStep - EndSteps)
        {
            // The first and last columns stay at the section's own depth; the ramp columns between
            // them move back by FaceSetback.
            const float z = (i >= 1 && i < EndStep) ? p.z + FaceSetback : p.z;
            FaceStrip->AddColumn3(Vector3(p.x, p.y, z), lower, 0.0f);
            // AddColumn3 has already moved WriteIndex past the three new vertices, so the top row
            // of this column lies three back.
            const int32_t c = FaceStrip->WriteIndex - 3;
            // The texture height follows the ramp's share of the full band, so it grows from 0 to
            // 1 along with the ramp.
            faceUvs->At(c).y = o / d;
            faceUvs->At(c + 1).y = 0.5f * o / d;
        }
        else
        {
            // The face reaches up to FaceDrop into the mound. Where the mound is lower than that,
            // o - d limits it, so the face does not rise above the outline.
            const Vector3 top(p.x, s + d + Mathf::Min(FaceDrop, o - d), p.z);
            FaceStrip->AddColumn3(top, lower, FaceSetback * 0.5f);
            const int32_t c = FaceStrip->WriteIndex - 3;
            faceUvs->At(c).y = 1.0f;
            faceUvs->At(c + 1).y = 0.5f;
            RimStrip->AddColumn2(top, top - Vector3(0.0f, g * RimDepth, 0.0f));
            // The bulge scales with the mound: the full MoundBulge at height m and none where the
            // mound begins.
            MoundStrip->AddColumn3(p, top, MoundBulge * (w / m));
            LipStrip->AddColumn2(p + Vector3(0.0f, g * LipHeight, 0.0f), p);
            // Index k belongs to step StartSteps + k, which Finish relies on when it picks points
            // from Ground.
            const int32_t k = PointCount;
            Surface->At(k) = BuildCursor;
            Underside->At(k) = Vector3(BuildCursor.x, h + d, BuildCursor.z);
            Ground->At(k) = Vector3(BuildCursor.x, h, BuildCursor.z);
            Start = Min2(Start, Min2(XY(Surface->At(k)), XY(Underside->At(k))));
            End = Max2(End, Max2(XY(Surface->At(k)), XY(Underside->At(k))));
            PointCount = k + 1;
        }

        // StepIndex moves on before the end test and BuildCursor.x after it, so BuildCursor still
        // stands on the last point when Finish uses it.
        StepIndex = i + 1;
        if (i >= EndStep)
        {
            Finish();
            return;
        }
        BuildCursor.x += Step;
    }
}

// Runs once, after the last column, because only then is EndStep final and the face texture can be
// spread over the true length.
void SlopeSection::Finish()
{
    // A whole number of repeats makes the texture end on its border: 200 steps with FaceUvLength
    // 20 give 10, a cut at 106 gives 5. Short sections get at least one.
    const int32_t r = Mathf::Max(1, EndStep / Mathf::Max(FaceUvLength, 1));
    mrt::ArrayOf<Vector2>* faceUvs = FaceStrip->Uvs;
    for (int32_t c = 0; c <= EndStep; ++c)
    {
        const float u = float(c) * float(r) / float(EndStep);
        for (int32_t row = 0; row < 3; ++row)
            faceUvs->At(3 * c + row).x = u;
    }
    IsFinished = true;
    FaceStrip->Finish();
    RimStrip->Finish();
    MoundStrip->Finish();
    LipStrip->Finish();
    PlaceScenery(UndersideScenery, Underside);
    PlaceScenery(GroundScenery, Ground);
    if (SlopeObjectPlacer* placer = LiveMainPlacer())
    {
        const Vector3 origin = get_transform()->get_position();
        // The two clearances cover the ramps and a few points next to them. With the defaults the
        // first ends at Ground index 3, step 13, and the second starts at index 200 - 17 = 183,
        // step 193.
        placer->AddClearance(origin, Ground->At(ClearanceIndex));
        placer->AddClearance(Ground->At(EndStep - (StartSteps + ClearanceIndex + EndSteps)), BuildCursor);
    }
}

// Walks the points in random strides and offers those with a fitting tilt to the main placer. A
// refusal by TryPlaceAt is not looked at; the walk takes its next gap either way.
void SlopeSection::PlaceScenery(PlacementRule* rule, mrt::ArrayOf<Vector3>* points)
{
    if (!Exists(rule))
        return;
    SlopeObjectPlacer* placer = LiveMainPlacer();
    if (placer == nullptr)
        return;
    // Distances in units are divided by Step to become point counts, so a SpaceBefore of 3 with a
    // Step of 2 leaves a margin of 2 points.
    const int32_t margin = Mathf::CeilToInt(float(rule->SpaceBefore) / Step);
    int32_t e = Mathf::RoundToInt(QuarnEngine::Random::Range(0.0f, rule->MaxGap) / Step) + margin;
    const int32_t last = PointCount - margin - 1;
    while (e <= last)
    {
        // A candidate needs a written point on either side for its chord.
        if (e < 1 || e + 1 >= PointCount)
        {
            ++e;
            continue;
        }
        const Vector3 before = points->At(e - 1);
        const Vector3 after = points->At(e + 1);
        // The chord between the neighbours, turned by a quarter, serves as the normal. From (0, 2)
        // to (2, 0) it is (2, 2), a tilt of 45: falling towards +x is positive, as in
        // SlopeObjectPlacer::SignedAngle.
        const Vector3 chordNormal(before.y - after.y, after.x - before.x, 0.0f);
        const float tilt = Vector3::Angle(Vector3::get_up(), chordNormal) * Mathf::Sign(chordNormal.x);
        if (rule->MinAngle <= tilt && tilt <= rule->MaxAngle)
        {
            const QuarnEngine::Quaternion rotation = rule->AlignToSurface
                                                         ? QuarnEngine::Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), chordNormal)
                                                         : QuarnEngine::Quaternion::get_identity();
            // Flags of 0 keep the checks for MaxLive, MinX and spacing in force.
            placer->TryPlaceAt(rule, 0, points->At(e), rotation);
            // A draw that rounds to zero tries the same point again; a gap
            // range that can only round to zero moves on by one point.
            const int32_t gap = Mathf::RoundToInt(QuarnEngine::Random::Range(rule->MinGap, rule->MaxGap) / Step);
            e += gap == 0 && Mathf::RoundToInt(Mathf::Max(rule->MinGap, rule->MaxGap) / Step) == 0 ? 1 : gap;
        }
        else
            ++e;
    }
}

MRT_CLASS(SlopeSection, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SlopeSection")
{
    c.Field("SlopeIndex", &SlopeSection::SlopeIndex);
    c.Field("Step", &SlopeSection::Step);
    c.Field("LipHeight", &SlopeSection::LipHeight);
    c.Field("MinMound", &SlopeSection::MinMound);
    c.Field("MaxMound", &SlopeSection::MaxMound);
    c.Field("PlannedSteps", &SlopeSection::PlannedSteps);
    c.Field("StartSteps", &SlopeSection::StartSteps);
    c.Field("RiseSteps", &SlopeSection::RiseSteps);
    c.Field("EndSteps", &SlopeSection::EndSteps);
    c.Field("FallSteps", &SlopeSection::FallSteps);
    c.Field("SteepFallSteps", &SlopeSection::SteepFallSteps);
    c.Field("ClearanceIndex", &SlopeSection::ClearanceIndex);
    c.Field("MoundBulge", &SlopeSection::MoundBulge);
    c.Field("Depth", &SlopeSection::Depth);
    c.Field("WobbleHeight", &SlopeSection::WobbleHeight);
    c.Field("WobblePeriod", &SlopeSection::WobblePeriod);
    c.Field("FaceSetback", &SlopeSection::FaceSetback);
    c.Field("FaceDrop", &SlopeSection::FaceDrop);
    c.Field("RimDepth", &SlopeSection::RimDepth);
    c.Field("SteepAngle", &SlopeSection::SteepAngle);
    c.Field("FaceMaterial", &SlopeSection::FaceMaterial);
    c.Field("RimMaterial", &SlopeSection::RimMaterial);
    c.Field("MoundMaterial", &SlopeSection::MoundMaterial);
    c.Field("LipMaterial", &SlopeSection::LipMaterial);
    c.Field("FaceUvLength", &SlopeSection::FaceUvLength);
    c.Field("RimUvTile", &SlopeSection::RimUvTile);
    c.Field("MoundUvTile", &SlopeSection::MoundUvTile);
    c.Field("LipUvTile", &SlopeSection::LipUvTile);
    c.Field("GroundScenery", &SlopeSection::GroundScenery);
    c.Field("UndersideScenery", &SlopeSection::UndersideScenery);
    // Awake, OnEnable and Build fill these fields, so they are kept out of the stored settings.
    constexpr uint16_t kRunTime = mrt::kFieldPublic | mrt::kFieldNotSerialized;
    c.Field("FaceStrip", &SlopeSection::FaceStrip, kRunTime);
    c.Field("RimStrip", &SlopeSection::RimStrip, kRunTime);
    c.Field("MoundStrip", &SlopeSection::MoundStrip, kRunTime);
    c.Field("LipStrip", &SlopeSection::LipStrip, kRunTime);
    c.Field("PointCount", &SlopeSection::PointCount, kRunTime);
    c.Field("Surface", &SlopeSection::Surface, kRunTime);
    c.Field("Underside", &SlopeSection::Underside, kRunTime);
    c.Field("Ground", &SlopeSection::Ground, kRunTime);
    c.Field("StepIndex", &SlopeSection::StepIndex, kRunTime);
    c.Field("EndStep", &SlopeSection::EndStep, kRunTime);
    c.Field("CurrentFallSteps", &SlopeSection::CurrentFallSteps, kRunTime);
    c.Field("BuildCursor", &SlopeSection::BuildCursor, kRunTime);
    c.Field("IsFinished", &SlopeSection::IsFinished, kRunTime);
    c.Field("BoundsMin", &SlopeSection::BoundsMin, kRunTime);
    c.Field("BoundsMax", &SlopeSection::BoundsMax, kRunTime);
    c.Field("Start", &SlopeSection::Start, kRunTime);
    c.Field("End", &SlopeSection::End, kRunTime);
    c.Method<&SlopeSection::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SlopeSection::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SlopeSection::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SlopeSection::Update>("Update", mrt::kMethodPrivate);
    c.Method<&SlopeSection::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&SlopeSection::Build>("Build");
    c.Method<&SlopeSection::Finish>("Finish");
    c.Method<&SlopeSection::PlaceScenery>("PlaceScenery");
    c.Method<&SlopeSection::MakeTwoRowStrip>("MakeTwoRowStrip");
    c.Method<&SlopeSection::MakeThreeRowStrip>("MakeThreeRowStrip");
}
} // namespace Game
