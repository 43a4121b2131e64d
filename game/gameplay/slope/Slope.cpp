/*
 * Answers where the ground of a slope is and what a moving circle touches on it. Surface lookups
 * ask registered sections first, then ground colliders, then the terrain chunks, which are indexed
 * by sample: x divided by UnitLength, rounded down. Awake claims a slot in the static Slopes
 * array, brings stored settings into range and sizes the chunk pool and the scratch contacts from
 * them; Start sees to it that slot 0 is filled. ComputeContact gathers candidates in those scratch
 * records and picks one, so a query must end before the next begins on the same slope.
 */
#include "game/gameplay/slope/Slope.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cfloat>
#include <climits>
#include <string>
#include "scriptapi/app/Debug.h"

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// Compares the ids with that of the marker's template by ordinal value. A null list, marker or
// template raises the null-reference error, even when the list of ids is empty.
bool ListedIds(mrt::ArrayOf<mrt::String*>* ids, SegmentMarker* marker)
{
    if (ids == nullptr)
        mrt::RaiseNullReference();
    if (marker == nullptr || marker->Template == nullptr)
        mrt::RaiseNullReference();
    for (int64_t i = 0; i < ids->Length(); ++i)
        if (mrt::corlib::OrdinalEquals(ids->Items()[i], marker->Template->Id))
            return true;
    return false;
}
} // namespace

// Finds the sample of the section that holds x. On success both index and index + 1 can be read in
// Surface and Underside, which callers rely on without a further check. The range is half open, so
// x equal to End.x belongs to no sample of this section.
bool SectionIndexAt(SlopeSection* section, float x, int32_t& index)
{
    if (section == nullptr)
        mrt::RaiseNullReference();
    if (!(section->Start.x <= x && x < section->End.x))
        return false;
    if (section->Surface == nullptr || section->Underside == nullptr || section->Step == 0.0f)
        return false;
    // With the first point at x 10 and a Step of 2, x 15 gives 2.5 and so index 2. The index is
    // written even when the check below refuses it, so callers must go by the return value.
    index = Mathf::FloorToInt((x - section->Surface->Items()[0].x) / section->Step);
    const int64_t valid = std::min<int64_t>({int64_t(section->PointCount), section->Surface->Length(), section->Underside->Length()});
    return index >= 0 && int64_t(index) + 1 < valid;
}

// ---------------------------------------------------------------------------
// Records

void SlopeChunk::Constructor()
{
    Markers = NewList<SegmentMarker>();
}

// Keeps indices, not the chunk and marker themselves: once the slope's chunk list shifts, the same
// location names another marker.
SlopeLocation* SlopeLocation::New(Slope* slope, int32_t chunkIndex, int32_t markerIndex)
{
    auto* location = static_cast<SlopeLocation*>(mrt::ObjectNew(mrt::GetClass<SlopeLocation>()));
    location->Slope_ = slope;
    location->ChunkIndex = chunkIndex;
    location->MarkerIndex = markerIndex;
    return location;
}

// Walks the markers from this location onward, across chunk borders, until one starts beyond fromX
// + length. The marker at the location itself is tested whatever the range, and a length of 0
// tests nothing else.
bool SlopeLocation::HasTemplateAhead(mrt::ArrayOf<mrt::String*>* ids, int32_t fromX, int32_t length)
{
    if (Slope_ == nullptr)
        mrt::RaiseNullReference();
    SlopeChunkList* chunks = Slope_->Chunks;
    int32_t chunkIndex = ChunkIndex;
    int32_t markerIndex = MarkerIndex;
    SlopeChunk* chunk = ListAt(chunks, chunkIndex);
    if (length == 0)
        return ListedIds(ids, ListAt(chunk->Markers, markerIndex));
    // The last sample of the range. With UnitLength 2, fromX 100 and length 50 it is 75, so a
    // marker at StartSample 60 plus LocalIndex 15 is still tested and one at 76 ends the search.
    const int32_t end = Mathf::FloorToInt(float(fromX + length) / Slope_->UnitLength);
    for (;;)
    {
        if (ListedIds(ids, ListAt(chunk->Markers, markerIndex)))
            return true;
        if (++markerIndex >= ListCount(chunk->Markers))
        {
            markerIndex = 0;
            if (++chunkIndex >= ListCount(chunks))
                return false;
            chunk = ListAt(chunks, chunkIndex);
            // A chunk without markers ends the search, even if a later chunk has some.
            if (ListCount(chunk->Markers) == 0)
                return false;
        }
        if (end < chunk->StartSample + ListAt(chunk->Markers, markerIndex)->LocalIndex)
            return false;
    }
}

// ---------------------------------------------------------------------------
// The slope component

SlopeStatics& Slope::Statics()
{
    // Runs the class constructor before handing out the fields, so that the Slopes array exists
    // for whoever asks first.
    mrt::Class* klass = mrt::GetClass<Slope>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<SlopeStatics>(klass);
}

void Slope::StaticConstructor()
{
    // Reads the fields directly: Statics() would ask for the class constructor that is running
    // right now.
    SlopeStatics* statics = mrt::StaticFields<SlopeStatics>(mrt::GetClass<Slope>());
    statics->Slopes = mrt::ArrayNewOf<Slope*>(mrt::GetClass<Slope>(), kSlotCount);
    statics->NoPlacerReported = false;
}

// Sets the defaults and creates the lists, so sections and colliders can register before Awake has
// run. Awake repeats several of these numbers as fallbacks for stored values out of range, so a
// changed default has to be changed there as well to stay the same.
void Slope::Constructor()
{
    AheadUnits = 100;
    BehindUnits = 50;
    UnitLength = 1.0f;
    EdgeLift = 0.1f;
    SkirtOffset = Vector2(5.0f, 5.0f);
    BaseOffset = Vector2(10.0f, 10.0f);
    ChunkColumns = 20;
    MaxContacts = 4;
    UvRepeat = 10;
    UvMiddle = 0.5f;
    ChunkPool = NewList<SlopeChunk>();
    Chunks = NewList<SlopeChunk>();
    Colliders = NewList<SlopeCollider>();
    GroundColliders = NewList<SlopeCollider>();
    Sections = NewList<SlopeSection>();
    TemplateBag = NewList<SlopeTemplate>();
}

bool Slope::CheckStoredSlotIndex(QuarnEngine::Object* owner, const char* field, int32_t& index, int32_t fallback)
{
    return CheckStoredInt(owner, field, index, 0, kSlotCount - 1, fallback);
}

namespace
{
// The phrase of a stored slot index that names no filled slot.
std::string DescribeEmptySlot(int32_t index, int32_t kept)
{
    const std::string value = "the value " + std::to_string(index) + ", which names ";
    const std::string slot = index >= 0 && index < Slope::kSlotCount ? "slot " + std::to_string(index) + " of the slopes"
                                                                     : "none of the slopes' slots 0 to " +
                                                                           std::to_string(Slope::kSlotCount - 1);
    const std::string empty = index >= 0 && index < Slope::kSlotCount ? ", which no slope of the level fills" : "";
    return value + slot + empty + ": it reads as " + std::to_string(kept);
}

// Tests the pointer alone, so a destroyed slope that still holds its slot counts as filled.
// Returns -1 when no slot is filled.
int32_t FirstFilledSlot(mrt::ArrayOf<Slope*>* slots)
{
    for (int32_t i = 0; i < Slope::kSlotCount; ++i)
        if (slots->At(i) != nullptr)
            return i;
    return -1;
}
} // namespace

// Resolves a stored slot index to a slope and repairs the index if it names no filled slot. The
// replacement is the fallback if that slot is filled, otherwise the first filled one. Null comes
// back just when no slot is filled at all.
Slope* Slope::StoredSlope(QuarnEngine::Object* owner, const char* field, int32_t& index, int32_t fallback)
{
    // A slot is filled by the slope that woke in it, live or not: a slope
    // destroyed as its level goes keeps its slot, and its users see it gone.
    mrt::ArrayOf<Slope*>* slots = Statics().Slopes;
    const bool inSlots = index >= 0 && index < kSlotCount;
    if (inSlots && slots->At(index) != nullptr)
        return slots->At(index);
    const int32_t first = FirstFilledSlot(slots);
    if (first < 0)
    {
        // No slope woke: the index names nothing yet, and is not to blame.
        if (!inSlots)
            CheckStoredSlotIndex(owner, field, index, fallback);
        return nullptr;
    }
    const int32_t kept = fallback >= 0 && fallback < kSlotCount && slots->At(fallback) != nullptr ? fallback : first;
    ReportDamagedObjectValue(owner != nullptr ? owner->GetInstanceID() : 0, field, DescribeEmptySlot(index, kept));
    // The caller's field is rewritten, so the next call finds a filled slot and the damage is not
    // reported again.
    index = kept;
    return slots->At(kept);
}

// Moves the first filled slope into slot 0 if nobody claimed it, and corrects its SlopeIndex to
// match. Called from Start and not from Awake, because a slope that wakes later may still claim
// slot 0. Once the slot is filled, further calls return at once.
void Slope::FillMainSlot()
{
    mrt::ArrayOf<Slope*>* slots = Statics().Slopes;
    if (slots->At(0) != nullptr)
        return;
    const int32_t first = FirstFilledSlot(slots);
    if (first < 0)
        return;
    Slope* slope = slots->At(first);
    ReportDamagedObjectValue(slope->GetInstanceID(), "SlopeIndex",
                             "the value " + std::to_string(slope->SlopeIndex) +
                                 ", which leaves the main slope's slot 0 empty (no slope of the level fills it): it "
                                 "reads as 0");
    slots->At(first) = nullptr;
    slots->At(0) = slope;
    slope->SlopeIndex = 0;
}

// Gives the slope this one follows, or null if it follows none, which is stored as a LeaderIndex
// equal to its own SlopeIndex. A slope that FillMainSlot moved from slot 2 to 0 with LeaderIndex 2
// finds slot 2 empty, falls back to its own slot 0 and gets null; LeaderIndex is 0 from then on.
Slope* Slope::Leader()
{
    if (LeaderIndex == SlopeIndex)
        return nullptr;
    Slope* leader = StoredSlope(this, "LeaderIndex", LeaderIndex, SlopeIndex);
    return leader == this ? nullptr : leader;
}

void Slope::Start()
{
    FillMainSlot();
}

void Slope::Awake()
{
    // SlopeIndex is checked first, since it is the fallback for LeaderIndex and the index into the
    // slots below.
    CheckStoredSlotIndex(this, "SlopeIndex", SlopeIndex);
    CheckStoredSlotIndex(this, "LeaderIndex", LeaderIndex, SlopeIndex);
    Slope*& slot = Statics().Slopes->At(SlopeIndex);
    // A live slope already in the slot is reported, but the newcomer still takes the slot over.
    if (Exists(slot) && slot != this)
        QuarnEngine::Debug::LogError(mrt::StringNew((GameLiterals::kSlopeSlotTaken + std::to_string(SlopeIndex)).c_str()));
    slot = this;
    // The units kept ahead and behind size the chunk pool, and the columns
    // each chunk's points: the pool holds at least one chunk.
    CheckStoredInt(this, "BehindUnits", BehindUnits, 0, kMaxUnits, 50);
    // With nothing kept behind, at least one unit must be kept ahead, so poolUnits is 1 or more.
    // BehindUnits therefore has to be checked before this line.
    CheckStoredInt(this, "AheadUnits", AheadUnits, BehindUnits > 0 ? 0 : 1, kMaxUnits, 100);
    const int32_t poolUnits = AheadUnits + BehindUnits;
    // Columns are capped at poolUnits so that the division below gives at least one chunk.
    CheckStoredInt(this, "ChunkColumns", ChunkColumns, 1, std::min(kMaxChunkColumns, poolUnits), std::min(20, poolUnits));
    // Positions divide by the length of a sample.
    CheckStoredFloatRange(this, "UnitLength", UnitLength, kMinUnitLength, kMaxUnitLength, 1.0f);
    // The start height and the edge's lift place the slope's points.
    CheckStoredFloat(this, "StartHeight", StartHeight, kMaxStoredCoordinate, 0.0f);
    CheckStoredFloat(this, "EdgeLift", EdgeLift, kMaxStoredCoordinate, 0.1f);
    // The templates of the level's scene are named as it loads; a world's
    // are checked as the slope takes them up.
    if (InitialTemplate != nullptr)
        InitialTemplate->CheckStoredSizes();
    if (Templates != nullptr)
        for (int64_t i = 0; i < Templates->Length(); ++i)
            if (SlopeTemplate* shape = Templates->Items()[i])
                shape->CheckStoredSizes();
    // With the defaults this is 150 / 20 = 7 chunks; the remainder of 10 units gets no chunk.
    const int32_t chunkCount = (AheadUnits + BehindUnits) / ChunkColumns;
    for (int32_t i = 0; i < chunkCount; ++i)
        CreateChunk();
    // A contact query needs at least one scratch record; a level file asking
    // for none or for more than any query keeps is damage.
    CheckStoredInt(this, "MaxContacts", MaxContacts, 1, kMaxContactRecords, 4);
    Contacts = mrt::ArrayNewOf<ContactInfo>(mrt::GetClass<ContactInfo>(), MaxContacts);
    // A record counts as a contact unless its Distance is +max float, so the new ones have to be
    // cleared before use.
    for (int64_t i = 0; i < Contacts->Length(); ++i)
        Contacts->Items()[i].Reset();
}

// Returns the slot as it stands, null if nobody filled it; unlike StoredSlope it neither reports
// nor repairs.
Slope* Slope::GetSlope(int32_t index)
{
    return Statics().Slopes->At(index);
}

bool Slope::FindSurface(float x, bool computeNormal, Vector3& point, Vector3& normal)
{
    return FindSurfaceIn(x, 0.0f, false, computeNormal, point, normal);
}

bool Slope::FindSurfaceBelow(float x, float y, bool computeNormal, Vector3& point, Vector3& normal)
{
    return FindSurfaceIn(x, y, true, computeNormal, point, normal);
}

// Shared lookup of the surface at x. The first source that covers x answers, in the order
// sections, ground colliders, terrain, and within a source the first entry in list order, not the
// highest one. With below set, y decides whether a section is the body's ground or lies over its
// head.
bool Slope::FindSurfaceIn(float x, float y, bool below, bool computeNormal, Vector3& point, Vector3& normal)
{
    for (int32_t s = 0; s < ListCount(Sections); ++s)
    {
        SlopeSection* section = ListAt(Sections, s);
        int32_t i = 0;
        if (!SectionIndexAt(section, x, i))
            continue;
        const Vector3* surface = section->Surface->Items();
        // A body at or under the midline of the section is taken to be beneath it. With the
        // surface at 10 and the underside at 6 the midline is 8, so y 9 stands on the section and
        // y 8 looks further down the sources.
        if (below && y <= (surface[i].y + section->Underside->Items()[i].y) * 0.5f)
            continue;
        // Position in samples; its part after the point blends the two neighbours. With the first
        // point at x 10 and Step 2, x 15 gives t 2.5 and the middle between points 2 and 3.
        const float t = (x - surface[0].x) / section->Step;
        point = Vector3::Lerp(surface[i], surface[i + 1], t - float(i));
        normal = computeNormal ? GeometryUtils::SegmentNormal(surface[i], surface[i + 1]) : Vector3::get_zero();
        return true;
    }
    for (int32_t c = 0; c < ListCount(GroundColliders); ++c)
    {
        SlopeCollider* collider = ListAt(GroundColliders, c);
        if (!below && !Exists(collider))
            continue;
        if (collider == nullptr)
            mrt::RaiseNullReference();
        SlopeSegmentList* segments = collider->segments;
        if (segments == nullptr)
            continue;
        for (int32_t k = 0; k < ListCount(segments); ++k)
        {
            SlopeSegment* segment = ListAt(segments, k);
            const Vector3 a = segment->start;
            const Vector3 b = segment->end;
            // Takes segments running in +x, the ones whose normal points up. The strict comparison
            // also leaves out vertical segments, which would make the blend below divide by zero.
            if (!(a.x < b.x && a.x <= x && x <= b.x))
                continue;
            point = Vector3::Lerp(a, b, (x - a.x) / (b.x - a.x));
            normal = computeNormal ? GeometryUtils::SegmentNormal(a, b) : Vector3::get_zero();
            return true;
        }
    }
    const int32_t d = Mathf::FloorToInt(x / UnitLength);
    const int32_t chunkIndex = FindChunkOf(d);
    // Past the end of the last chunk there is no ground; point and normal are zeroed so callers do
    // not read stale values.
    if (chunkIndex < 0)
    {
        point = Vector3::get_zero();
        normal = Vector3::get_zero();
        return false;
    }
    SlopeChunk* chunk = ListAt(Chunks, chunkIndex);
    int32_t j = 0;
    float w = 0.0f;
    // With UnitLength 2 and StartSample 40, x 85 is sample 42.5: j is 2 and w is 0.5. An x before
    // the chunk keeps j and w at 0 and so yields its first point, and the lookup still succeeds.
    if (d >= chunk->StartSample)
    {
        j = d - chunk->StartSample;
        w = x / UnitLength - float(d);
    }
    point = Vector3::Lerp(chunk->Points->At(j), chunk->Points->At(j + 1), w);
    if (computeNormal)
    {
        normal = Vector3::Lerp(chunk->Normals->At(j), chunk->Normals->At(j + 1), w);
        // A blend of two different unit normals is shorter than 1. ComputeGroundContact divides by
        // the y part of this normal, so the height lookup brings it back to unit length.
        if (below)
            normal = Vector3::Normalize(normal);
    }
    else
        normal = Vector3::get_zero();
    return true;
}

// A miss returns false with height 0, because FindSurfaceIn zeroes the point; 0 can also be a real
// height, so test the return value.
bool Slope::TryGetSurfaceHeight(float x, float& height)
{
    Vector3 point, normal;
    const bool found = FindSurface(x, false, point, normal);
    height = point.y;
    return found;
}

bool Slope::TryGetSurfaceHeightAndNormal(float x, float& height, Vector3& normal)
{
    Vector3 point;
    const bool found = FindSurface(x, true, point, normal);
    height = point.y;
    return found;
}

bool Slope::TryGetSurfaceHeightBelow(float x, float y, float& height, Vector3& normal)
{
    Vector3 point;
    const bool found = FindSurfaceBelow(x, y, true, point, normal);
    height = point.y;
    return found;
}

// Measures y against the straight line from the first to the last point of the chunk, not against
// the surface itself. An x before the first chunk answers true and leaves value as the caller set
// it, so value needs a start value.
bool Slope::TryGetHeightAboveChord(float x, float y, float& value)
{
    const int32_t d = Mathf::FloorToInt(x / UnitLength);
    const int32_t chunkIndex = FindChunkOf(d);
    if (chunkIndex < 0)
        return false;
    SlopeChunk* chunk = ListAt(Chunks, chunkIndex);
    if (d < chunk->StartSample)
        return true;
    const int32_t last = int32_t(chunk->Points->Length()) - 1;
    // Share of the chunk's length. With StartSample 40, 21 points and UnitLength 1, x 45 gives 5 /
    // 20 = 0.25; a chord falling from 100 to 80 is at 95 there, so y 98 yields 3.
    const float t = (x / UnitLength - float(chunk->StartSample)) / float(last);
    value = y - Vector3::Lerp(chunk->Points->At(0), chunk->Points->At(last), t).y;
    return true;
}

SlopeSection* Slope::CoveringSection(float x, int32_t& index)
{
    for (int32_t s = 0; s < ListCount(Sections); ++s)
    {
        SlopeSection* section = ListAt(Sections, s);
        if (SectionIndexAt(section, x, index))
            return section;
    }
    return nullptr;
}

// Compares with the two end heights of the sample instead of blending them, so reaching the lower
// end is enough: between 10 and 8, y 8.5 counts as on the section.
bool Slope::IsOnSection(float x, float y)
{
    int32_t i = 0;
    SlopeSection* section = CoveringSection(x, i);
    return section != nullptr && (y >= section->Surface->Items()[i].y || y >= section->Surface->Items()[i + 1].y);
}

// Mirrors IsOnSection: being at or below the higher of the two underside points is enough.
bool Slope::IsUnderSection(float x, float y)
{
    int32_t i = 0;
    SlopeSection* section = CoveringSection(x, i);
    return section != nullptr && (y <= section->Underside->Items()[i].y || y <= section->Underside->Items()[i + 1].y);
}

// Looks at the x range alone, so a section whose points or step are not set up yet counts too,
// unlike in CoveringSection.
bool Slope::IsInSection(int32_t x)
{
    const float fx = float(x);
    for (int32_t s = 0; s < ListCount(Sections); ++s)
    {
        SlopeSection* section = ListAt(Sections, s);
        if (section->Start.x <= fx && fx < section->End.x)
            return true;
    }
    return false;
}

// Answers 2 inside a section's start and end, 3 within its bounds but outside those, and 1 when no
// bounds hold x. The first section whose bounds hold x decides, even if a later one would give 2.
int32_t Slope::ClassifySections(float x)
{
    for (int32_t s = 0; s < ListCount(Sections); ++s)
    {
        SlopeSection* section = ListAt(Sections, s);
        if (section->BoundsMin.x <= x && x < section->BoundsMax.x)
            return section->Start.x <= x && x < section->End.x ? 2 : 3;
    }
    return 1;
}

bool Slope::IsPastFirstChunk(float x)
{
    if (ListCount(Chunks) == 0)
        return false;
    return Mathf::FloorToInt(x / UnitLength) >= ListAt(Chunks, 0)->StartSample;
}

// Finds the first chunk that ends after the sample, which relies on the chunks being in ascending
// order. A sample before the first chunk yields chunk 0, so callers that need the sample to lie
// inside compare StartSample themselves; -1 means past the last chunk.
int32_t Slope::FindChunkOf(int32_t sample)
{
    for (int32_t c = 0; c < ListCount(Chunks); ++c)
        if (sample < ListAt(Chunks, c)->EndSample)
            return c;
    return -1;
}

// Strict form of FindChunkOf: a sample outside the chunk found gives INT_MAX, which callers must
// test before using it as an index.
int32_t Slope::FindChunkIndex(int32_t sample)
{
    const int32_t c = FindChunkOf(sample);
    if (c < 0 || sample < ListAt(Chunks, c)->StartSample)
        return INT_MAX;
    return c;
}

// Finds the last marker that starts at or before x, which relies on markers being in ascending
// LocalIndex. With markers at 0, 7 and 15, local sample 9 gives marker 1. The outputs are
// meaningful just when it returns true.
bool Slope::FindMarker(float x, int32_t& chunkIndex, int32_t& markerIndex)
{
    const int32_t d = Mathf::FloorToInt(x / UnitLength);
    chunkIndex = FindChunkOf(d);
    if (chunkIndex < 0)
        return false;
    SlopeChunk* chunk = ListAt(Chunks, chunkIndex);
    if (d < chunk->StartSample || ListCount(chunk->Markers) == 0)
        return false;
    markerIndex = 0;
    // Sample 0 takes the first marker, even if a later one also starts there.
    if (d == 0)
        return true;
    const int32_t local = d - chunk->StartSample;
    while (markerIndex + 1 < ListCount(chunk->Markers) && ListAt(chunk->Markers, markerIndex + 1)->LocalIndex <= local)
        ++markerIndex;
    return true;
}

mrt::String* Slope::GetTemplateIdAt(float x)
{
    int32_t chunkIndex = 0, markerIndex = 0;
    if (!FindMarker(x, chunkIndex, markerIndex))
        return mrt::StringNew("");
    SegmentMarker* marker = ListAt(ListAt(Chunks, chunkIndex)->Markers, markerIndex);
    if (marker->Template == nullptr)
        mrt::RaiseNullReference();
    return marker->Template->Id;
}

SlopeLocation* Slope::GetLocationAt(float x)
{
    int32_t chunkIndex = 0, markerIndex = 0;
    if (!FindMarker(x, chunkIndex, markerIndex))
        return nullptr;
    return SlopeLocation::New(this, chunkIndex, markerIndex);
}

// Searches the Templates array alone; InitialTemplate is not looked at, and null entries are
// passed over.
bool Slope::HasTemplate(mrt::String* id)
{
    if (Templates == nullptr)
        return false;
    for (int64_t i = 0; i < Templates->Length(); ++i)
    {
        SlopeTemplate* entry = Templates->Items()[i];
        if (entry != nullptr && mrt::corlib::OrdinalEquals(entry->Id, id))
            return true;
    }
    return false;
}

// Adds without looking for duplicates, while UnregisterSection takes out one entry per call, so
// the two have to be paired.
void Slope::RegisterSection(SlopeSection* section)
{
    ListAdd(Sections, section);
}

void Slope::UnregisterSection(SlopeSection* section)
{
    const int32_t index = ListIndexOf(Sections, section);
    if (index >= 0)
        ListRemoveAt(Sections, index);
}

// A surface collider goes into a second list as well, which FindSurfaceIn walks; ComputeContact
// uses the full list.
void Slope::RegisterCollider(SlopeCollider* collider)
{
    if (collider == nullptr)
        mrt::RaiseNullReference();
    ListAdd(Colliders, collider);
    if (collider->isSurface)
        ListAdd(GroundColliders, collider);
}

void Slope::UnregisterCollider(SlopeCollider* collider)
{
    if (collider == nullptr)
        mrt::RaiseNullReference();
    int32_t index = ListIndexOf(Colliders, collider);
    if (index >= 0)
        ListRemoveAt(Colliders, index);
    // The flag is read again here, so isSurface must not change while the collider is registered,
    // or its entry would stay in GroundColliders.
    if (collider->isSurface && (index = ListIndexOf(GroundColliders, collider)) >= 0)
        ListRemoveAt(GroundColliders, index);
}

// Switching the component off and on runs its disable and enable callbacks. A slope that was
// disabled before the call is enabled after it.
void Slope::Restart()
{
    set_enabled(false);
    set_enabled(true);
}

// ---------------------------------------------------------------------------
// Contacts

bool Slope::ComputeGroundContact(ContactInfo& out, Vector3 position, float radius, Vector3 velocity)
{
    Vector3 point, normal;
    if (!FindSurfaceBelow(position.x, position.y, true, point, normal))
        return false;
    const float height = point.y;
    if (height <= position.y - radius)
        return false;
    // A body already moving away from the ground, or along it, is left alone.
    if (Vector3::Dot(velocity, normal) >= 0.0f)
        return false;
    // Raises the centre straight up until the circle is tangent to the ground. On a slope that
    // takes more than the radius: with radius 1 and normal.y 0.8 it is 1.25 above the surface
    // height.
    out.Point = Vector3(position.x, height + radius / normal.y, position.z);
    out.Normal = normal;
    // Depth of the lowest point of the circle under the surface: height 10, position.y 10.5 and
    // radius 1 give 0.5.
    out.Distance = height - (position.y - radius);
    return true;
}

// Sweeps the circle along velocity * deltaTime against colliders, sections and terrain, in that
// order, and writes the chosen contact to out. The Distance that out comes in with is the limit
// for accepted hits, so a caller without a limit must Reset the record first. The search stops as
// soon as the scratch records are full, which makes the order matter: with many collider hits the
// terrain is not looked at.
bool Slope::ComputeContact(int32_t layer, ContactInfo& out, Vector3 position, float radius, Vector3 velocity, float deltaTime)
{
    if (ListCount(Chunks) == 0)
        return false;
    const float speed = Vector3::Magnitude(velocity);
    // A body at rest has no direction; going on would divide by zero below.
    if (speed <= Mathf::get_Epsilon())
        return false;
    // Outside the view the sweep is replaced by the cheaper ground test, and the record is marked
    // so the caller can tell.
    if (!IsInExtendedView(position))
    {
        if (!ComputeGroundContact(out, position, radius, velocity))
            return false;
        out.IsGroundFallback = true;
        return true;
    }

    const Vector3 dir = velocity / speed;
    const float s = speed * deltaTime;
    const Vector3 end = position + dir * s;
    // The range of x the circle covers during the step; it limits which samples of sections and
    // terrain are tested.
    const float xmin = std::min(position.x, end.x) - radius;
    const float xmax = std::max(position.x, end.x) + radius;

    if (Contacts == nullptr)
        mrt::RaiseNullReference();
    ContactInfo* contacts = Contacts->Items();
    const int32_t capacity = int32_t(Contacts->Length());
    if (capacity == 0)
        mrt::RaiseIndexOutOfRange();
    // Just the first record is cleared here; retain clears the following ones as they come into
    // use.
    contacts[0].Reset();
    int32_t n = 0;
    // One bit per layer, so layer 3 gives 8. Masking with 31 keeps the shift within the width of
    // the type.
    const int32_t bit = int32_t(1u << (uint32_t(layer) & 31u));
    const float epsilon = Mathf::get_Epsilon();
    // After a hit: keeps it when it lies within what the caller accepts and
    // answers whether the scratch records are full. A hit that is not kept is
    // cleared, so that a later face hit in the same record is not taken for a
    // vertex contact.
    auto retain = [&](bool& kept) {
        // The epsilon lets a hit exactly at the limit pass.
        kept = contacts[n].Distance - epsilon <= out.Distance;
        if (!kept)
        {
            contacts[n].Reset();
            return false;
        }
        // Returns before the Reset below, which would otherwise write past the last record.
        if (++n == capacity)
            return true;
        contacts[n].Reset();
        return false;
    };
    bool kept = false;

    // Colliders.
    for (int32_t c = 0; c < ListCount(Colliders); ++c)
    {
        SlopeCollider* collider = ListAt(Colliders, c);
        // A collider takes part for bodies faster than its minSpeed and on a layer its mask
        // contains.
        if (!(collider->minSpeed < speed) || (collider->layerMask.m_Mask & bit) == 0)
            continue;
        SlopeSegmentList* segments = collider->segments;
        if (segments == nullptr)
            continue;
        for (int32_t k = 0; k < ListCount(segments); ++k)
        {
            SlopeSegment* segment = ListAt(segments, k);
            if (!GeometryUtils::ComputeContact(collider->cornerContacts, contacts[n], position, dir, s, radius, segment->start,
                                               segment->end))
                continue;
            // Bound before retain moves n on, so that collider and segment go into the record of
            // this hit and not into the next one.
            ContactInfo& hit = contacts[n];
            if (retain(kept))
            {
                hit.Collider = collider;
                hit.Segment = segment;
                goto select;
            }
            if (kept)
            {
                hit.Collider = collider;
                hit.Segment = segment;
            }
        }
    }

    // Sections: the top of each sample in the swept range, and its underside
    // (whose face looks down) when the top is missed.
    for (int32_t sIndex = 0; sIndex < ListCount(Sections); ++sIndex)
    {
        SlopeSection* section = ListAt(Sections, sIndex);
        if (section->PointCount < 1 || section->Surface == nullptr || section->Underside == nullptr)
            continue;
        // The shortest of the three lengths bounds the loop, as in SectionIndexAt.
        const int32_t valid = int32_t(std::min<int64_t>(
            {int64_t(section->PointCount), section->Surface->Length(), section->Underside->Length()}));
        const Vector3* surface = section->Surface->Items();
        const Vector3* underside = section->Underside->Items();
        const int32_t k0 = std::max(0, Mathf::FloorToInt((xmin - surface[0].x) / section->Step));
        // Stops at valid - 2 because point k + 1 is read. With the first point at x 10, Step 2,
        // xmin 13.5 and xmax 16.2, the samples run from floor(1.75) = 1 to ceil(3.1) = 4.
        const int32_t k1 = std::min(valid - 2, Mathf::CeilToInt((xmax - surface[0].x) / section->Step));
        for (int32_t k = k0; k <= k1; ++k)
        {
            // End points are tested for the first sample alone, so the joints further along do not
            // give vertex contacts.
            const bool ends = k == 0;
            if (GeometryUtils::ComputeContact(ends, contacts[n], position, dir, s, radius, surface[k], surface[k + 1]))
            {
                if (retain(kept))
                    goto select;
                continue;
            }
            // The points go in reverse order because ComputeContact takes the left side of a
            // segment as its face.
            if (GeometryUtils::ComputeContact(ends, contacts[n], position, dir, s, radius, underside[k + 1], underside[k]) &&
                retain(kept))
                goto select;
        }
    }

    // Terrain samples of the swept range, across chunk borders.
    {
        const int32_t k0 = Mathf::FloorToInt(xmin / UnitLength);
        const int32_t k1 = Mathf::CeilToInt(xmax / UnitLength);
        // A sweep that starts outside the chunks skips the terrain samples and is left to the
        // ground test after the label.
        int32_t ci = FindChunkIndex(k0);
        if (ci != INT_MAX && k0 <= k1)
        {
            const int32_t chunkCount = ListCount(Chunks);
            for (int32_t k = k0; k <= k1 && ci < chunkCount; ++k)
            {
                SlopeChunk* chunk = ListAt(Chunks, ci);
                const int32_t j = k - chunk->StartSample;
                if (j >= 0 && int64_t(j) + 1 < chunk->Points->Length() &&
                    GeometryUtils::ComputeContact(false, contacts[n], position, dir, s, radius, chunk->Points->Items()[j],
                                                  chunk->Points->Items()[j + 1]) &&
                    retain(kept))
                    goto select;
                // Moves on after the last sample of the chunk. For samples 40 to 60, k 59 uses
                // points 19 and 20, and k 60 is then point 0 of the next chunk.
                if (k >= chunk->EndSample - 1)
                    ++ci;
            }
        }
    }

select:
    // The nearest retained contact; a face contact displaces a vertex contact
    // before it even when that one is nearer.
    // Nothing retained falls back to the ground test. (A record that came in
    // with a distance limit must not read as a hit just because its limit is
    // not +max float.)
    if (n == 0)
        return ComputeGroundContact(out, position, radius, velocity);
    int32_t best = 0;
    // The order of the records counts. A vertex at 1 followed by a face at 3 gives the face; the
    // face at 3 followed by the vertex at 1 gives the vertex, because it is nearer. Equal
    // distances of the same kind keep the earlier record.
    for (int32_t i = 1; i < n; ++i)
        if (contacts[i].Distance < contacts[best].Distance || (!contacts[i].AtVertex && contacts[best].AtVertex))
            best = i;
    // Replaces the whole record, so the impact values the caller had in out are overwritten too.
    out = contacts[best];
    return true;
}

MRT_LIST_INSTANCE(Game::SlopeChunk*)
MRT_LIST_INSTANCE(Game::SlopeCollider*)
MRT_LIST_INSTANCE(Game::SlopeSection*)
MRT_LIST_INSTANCE(Game::SegmentMarker*)

MRT_CLASS(SegmentMarker, mrt::Object, GameLiterals::kImage, "", "SegmentMarker")
{
    c.Field("LocalIndex", &SegmentMarker::LocalIndex);
    c.Field("Steps", &SegmentMarker::Steps);
    c.Field("Template", &SegmentMarker::Template);
}

MRT_CLASS(SlopeChunk, mrt::Object, GameLiterals::kImage, "", "SlopeChunk")
{
    c.Field("Root", &SlopeChunk::Root);
    c.Field("SurfaceMesh", &SlopeChunk::SurfaceMesh);
    c.Field("EdgeMesh", &SlopeChunk::EdgeMesh);
    c.Field("Points", &SlopeChunk::Points);
    c.Field("Normals", &SlopeChunk::Normals);
    c.Field("StartSample", &SlopeChunk::StartSample);
    c.Field("EndSample", &SlopeChunk::EndSample);
    c.Field("Markers", &SlopeChunk::Markers);
    c.Method<&SlopeChunk::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(SlopeLocation, mrt::Object, GameLiterals::kImage, "", "SlopeLocation")
{
    // The registered name differs from the member's, so a lookup by name must use "Slope".
    c.Field("Slope", &SlopeLocation::Slope_);
    c.Field("ChunkIndex", &SlopeLocation::ChunkIndex);
    c.Field("MarkerIndex", &SlopeLocation::MarkerIndex);
    c.Method<&SlopeLocation::New>("New");
    c.Method<&SlopeLocation::HasTemplateAhead>("HasTemplateAhead");
}

MRT_CLASS(Slope, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Slope")
{
    c.Field("SlopeIndex", &Slope::SlopeIndex);
    c.Field("LeaderIndex", &Slope::LeaderIndex);
    c.Field("StartHeight", &Slope::StartHeight);
    c.Field("AheadUnits", &Slope::AheadUnits);
    c.Field("BehindUnits", &Slope::BehindUnits);
    c.Field("UnitLength", &Slope::UnitLength);
    c.Field("EdgeLift", &Slope::EdgeLift);
    c.Field("SkirtOffset", &Slope::SkirtOffset);
    c.Field("BaseOffset", &Slope::BaseOffset);
    c.Field("ChunkColumns", &Slope::ChunkColumns);
    c.Field("MaxContacts", &Slope::MaxContacts);
    c.Field("EdgeMaterial", &Slope::EdgeMaterial);
    c.Field("SurfaceMaterial", &Slope::SurfaceMaterial);
    c.Field("UvRepeat", &Slope::UvRepeat);
    c.Field("UvMiddle", &Slope::UvMiddle);
    c.Field("InitialTemplate", &Slope::InitialTemplate, mrt::kFieldPublic, kNeeded);
    c.Field("Templates", &Slope::Templates, mrt::kFieldPublic, kNeeded);
    // Marks the fields that are not stored with the level: the constructor, Awake and the running
    // slope fill them. A new field holding run-time state belongs under the same flag.
    constexpr uint16_t kRunTime = mrt::kFieldPublic | mrt::kFieldNotSerialized;
    c.Field("ChunkPool", &Slope::ChunkPool, kRunTime);
    c.Field("Chunks", &Slope::Chunks, kRunTime);
    c.Field("Contacts", &Slope::Contacts, kRunTime);
    c.Field("Colliders", &Slope::Colliders, kRunTime);
    c.Field("GroundColliders", &Slope::GroundColliders, kRunTime);
    c.Field("Sections", &Slope::Sections, kRunTime);
    c.Field("Generator", &Slope::Generator, kRunTime);
    c.Field("CurrentTemplate", &Slope::CurrentTemplate, kRunTime);
    c.Field("DistanceOrigin", &Slope::DistanceOrigin, kRunTime);
    c.Field("TemplateStartDistance", &Slope::TemplateStartDistance, kRunTime);
    c.Field("TemplateBag", &Slope::TemplateBag, kRunTime);
    c.StaticField("Slopes", &SlopeStatics::Slopes, mrt::kFieldPrivate);
    c.StaticField("NoPlacerReported", &SlopeStatics::NoPlacerReported, mrt::kFieldPrivate);
    // Creates the slot array; Statics() relies on this registration to have it run before the
    // first access.
    c.StaticConstructor<&Slope::StaticConstructor>();
    c.Method<&Slope::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Slope::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&Slope::Start>("Start", mrt::kMethodPrivate);
    c.Method<&Slope::GetSlope>("GetSlope");
    c.Method<&Slope::get_LeaderIndex>("get_LeaderIndex");
    c.Method<&Slope::get_Chunks>("get_Chunks");
    c.Method<&Slope::FindSurface>("FindSurface");
    c.Method<&Slope::FindSurfaceBelow>("FindSurfaceBelow");
    c.Method<&Slope::TryGetSurfaceHeight>("TryGetSurfaceHeight");
    c.Method<&Slope::TryGetSurfaceHeightAndNormal>("TryGetSurfaceHeightAndNormal");
    c.Method<&Slope::TryGetSurfaceHeightBelow>("TryGetSurfaceHeightBelow");
    c.Method<&Slope::TryGetHeightAboveChord>("TryGetHeightAboveChord");
    c.Method<&Slope::IsOnSection>("IsOnSection");
    c.Method<&Slope::IsUnderSection>("IsUnderSection");
    c.Method<&Slope::IsInSection>("IsInSection");
    c.Method<&Slope::ClassifySections>("ClassifySections");
    c.Method<&Slope::IsPastFirstChunk>("IsPastFirstChunk");
    c.Method<&Slope::FindChunkIndex>("FindChunkIndex");
    c.Method<&Slope::GetTemplateIdAt>("GetTemplateIdAt");
    c.Method<&Slope::GetLocationAt>("GetLocationAt");
    c.Method<&Slope::HasTemplate>("HasTemplate");
    c.Method<&Slope::RegisterSection>("RegisterSection");
    c.Method<&Slope::UnregisterSection>("UnregisterSection");
    c.Method<&Slope::RegisterCollider>("RegisterCollider");
    c.Method<&Slope::UnregisterCollider>("UnregisterCollider");
    c.Method<&Slope::Restart>("Restart");
    c.Method<&Slope::Rebuild>("Rebuild");
    c.Method<&Slope::Update>("Update", mrt::kMethodPrivate);
    c.Method<&Slope::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&Slope::CreateChunk>("CreateChunk");
    c.Method<&Slope::BuildNextChunk>("BuildNextChunk");
    c.Method<&Slope::StartSegment>("StartSegment");
    c.Method<&Slope::ChooseNextTemplate>("ChooseNextTemplate");
    c.Method<&Slope::RefillTemplateBag>("RefillTemplateBag");
    c.Method<&Slope::BuildSurfaceMesh>("BuildSurfaceMesh");
    c.Method<&Slope::BuildEdgeMesh>("BuildEdgeMesh");
    c.Method<&Slope::ComputeContact>("ComputeContact");
    c.Method<&Slope::ComputeGroundContact>("ComputeGroundContact");
}
} // namespace Game
