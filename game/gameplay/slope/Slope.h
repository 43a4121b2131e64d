#pragma once
// The ground of a run: terrain chunks, raised sections and the colliders
// registered with it, and every question the game asks about the ground at a
// horizontal position (height, normal, on or under a structure, which
// template shaped it), with the contact query of moving bodies. Up to four
// slopes exist, each in a slot of a static registry.
#include "game/gameplay/slope/ContactInfo.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/gameplay/slope/PlacementRule.h"
#include "game/gameplay/slope/SlopeSection.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
using SlopeChunkList = mrt::corlib::List<SlopeChunk*>;
using SlopeColliderList = mrt::corlib::List<SlopeCollider*>;
using SlopeSectionList = mrt::corlib::List<SlopeSection*>;

// The class-wide registry: four slots, filled as slopes wake.
struct SlopeStatics
{
    mrt::ArrayOf<struct Slope*>* Slopes;
    // Whether the missing main placer has been reported.
    bool NoPlacerReported;
};

struct Slope : QuarnEngine::MonoBehaviour
{
    enum { kSlotCount = 4 };

    // Settings.
    int32_t SlopeIndex;
    int32_t LeaderIndex;
    float StartHeight;
    int32_t AheadUnits;
    int32_t BehindUnits;
    float UnitLength;
    float EdgeLift;
    QuarnEngine::Vector2 SkirtOffset;
    QuarnEngine::Vector2 BaseOffset;
    int32_t ChunkColumns;
    int32_t MaxContacts;
    QuarnEngine::Material* EdgeMaterial;
    QuarnEngine::Material* SurfaceMaterial;
    int32_t UvRepeat;
    float UvMiddle;
    SlopeTemplate* InitialTemplate;
    mrt::ArrayOf<SlopeTemplate*>* Templates;

    // Run-time state.
    SlopeChunkList* ChunkPool;
    SlopeChunkList* Chunks;
    mrt::ArrayOf<ContactInfo>* Contacts;
    SlopeColliderList* Colliders;
    SlopeColliderList* GroundColliders;
    SlopeSectionList* Sections;
    SegmentGenerator Generator;
    SlopeTemplate* CurrentTemplate;
    int32_t DistanceOrigin;
    int32_t TemplateStartDistance;
    mrt::corlib::List<SlopeTemplate*>* TemplateBag;

    static SlopeStatics& Statics();
    static void StaticConstructor();
    void Constructor();
    // Takes its registry slot and makes the contact scratch records.
    // The most contact scratch records a level file may ask for.
    static constexpr int32_t kMaxContactRecords = 256;
    // The most units a level file may keep generated ahead or behind: ten
    // times the game's own (a view spans a few dozen units). Their sum sizes
    // the chunk pool, made whole as the slope wakes.
    static constexpr int32_t kMaxUnits = 1000;
    // The most samples of one chunk (each made and rewritten in one frame).
    static constexpr int32_t kMaxChunkColumns = 1000;
    // The length of a sample: positions divide by it into sample indices, so
    // that one near 0 asks millions of samples of every view and one past
    // the largest leaves a sample wider than any view.
    static constexpr float kMinUnitLength = 0.01f;
    static constexpr float kMaxUnitLength = 100.0f;
    void Awake();
    // Every slope of the level has woken: the main slot is checked.
    void Start();

    // The slope of a slot; null for an empty slot; an index error outside 0..3.
    static Slope* GetSlope(int32_t index);
    // A stored field of the behaviour that names a slope's slot: one outside
    // the slots is damage of the behaviour's file, named with the field, and
    // reads as the fallback slot. Answers whether the value was kept.
    static bool CheckStoredSlotIndex(QuarnEngine::Object* owner, const char* field, int32_t& index, int32_t fallback = 0);
    // The slope that a behaviour's stored slot index names, asked where the
    // behaviour uses it, once the level's slopes have woken (each fills its
    // slot as it wakes). An index outside the slots, or naming a slot that no
    // slope fills while another slot is filled, is damage of the behaviour's
    // file, named once with the field, and reads as the fallback slot when a
    // slope fills it, else as the first filled slot. Null when no slope fills
    // any slot (a level without slopes): nothing is named then.
    static Slope* StoredSlope(QuarnEngine::Object* owner, const char* field, int32_t& index, int32_t fallback = 0);
    // The main slot (0), which the game's questions about the ground ask,
    // once the level's slopes have woken: when no slope fills it but another
    // slot is filled, the first such slope's SlopeIndex is damage of its
    // file, named once, and the slope moves to the main slot.
    static void FillMainSlot();
    // The slope this one follows, or null when it leads itself; its
    // LeaderIndex is checked as StoredSlope checks it, falling back to the
    // slope's own slot.
    Slope* Leader();
    int32_t get_LeaderIndex() const { return LeaderIndex; }
    SlopeChunkList* get_Chunks() { return Chunks; }

    // Surface queries: sections, then ground colliders, then chunks; the
    // first that covers x answers. Not found: zero point and normal.
    bool FindSurface(float x, bool computeNormal, QuarnEngine::Vector3& point, QuarnEngine::Vector3& normal);
    // The same for a body at height y: a section is skipped when y lies at or
    // below the middle of its band, and the chunk normal is renormalised.
    bool FindSurfaceBelow(float x, float y, bool computeNormal, QuarnEngine::Vector3& point, QuarnEngine::Vector3& normal);
    bool TryGetSurfaceHeight(float x, float& height);
    bool TryGetSurfaceHeightAndNormal(float x, float& height, QuarnEngine::Vector3& normal);
    bool TryGetSurfaceHeightBelow(float x, float y, float& height, QuarnEngine::Vector3& normal);
    bool TryGetHeightAboveChord(float x, float y, float& value);
    bool IsOnSection(float x, float y);
    bool IsUnderSection(float x, float y);
    bool IsInSection(int32_t x);
    // 2 on a section's walkable range, 3 on the rest of its bounds, else 1.
    int32_t ClassifySections(float x);
    bool IsPastFirstChunk(float x);
    // The index of the chunk holding the sample, or int max.
    int32_t FindChunkIndex(int32_t sample);
    mrt::String* GetTemplateIdAt(float x);
    SlopeLocation* GetLocationAt(float x);
    bool HasTemplate(mrt::String* id);

    void RegisterSection(SlopeSection* section);
    void UnregisterSection(SlopeSection* section);
    void RegisterCollider(SlopeCollider* collider);
    void UnregisterCollider(SlopeCollider* collider);
    // Disables and enables the component again.
    void Restart();

    // Terrain generation and streaming.
    // Starts a new terrain at the left edge of the view when no chunk is active.
    void Rebuild();
    // Builds one chunk ahead of the view and recycles one behind it.
    void Update();
    // Returns every active chunk to the pool.
    void OnDisable();
    void CreateChunk();
    // Fills the next chunk from the generator; false when the pool is empty or
    // the leader cannot answer far enough ahead.
    bool BuildNextChunk();
    void StartSegment(int32_t startSample, QuarnEngine::Vector3 start);
    void ChooseNextTemplate();
    void RefillTemplateBag();
    QuarnEngine::Mesh* BuildSurfaceMesh();
    QuarnEngine::Mesh* BuildEdgeMesh();

    // The contact that governs a body's step: colliders, sections and terrain
    // swept over the step, the ground test off view and as a last resort.
    bool ComputeContact(int32_t layer, ContactInfo& out, QuarnEngine::Vector3 position, float radius,
                        QuarnEngine::Vector3 velocity, float deltaTime);
    bool ComputeGroundContact(ContactInfo& out, QuarnEngine::Vector3 position, float radius, QuarnEngine::Vector3 velocity);

private:
    bool FindSurfaceIn(float x, float y, bool below, bool computeNormal, QuarnEngine::Vector3& point,
                       QuarnEngine::Vector3& normal);
    int32_t FindChunkOf(int32_t sample);
    // The first section covering x, with the index of its point at or before x.
    SlopeSection* CoveringSection(float x, int32_t& index);
    bool FindMarker(float x, int32_t& chunkIndex, int32_t& markerIndex);
};

// Whether the section covers x, with the index of its point at or before x.
// A covering section whose index i (or i + 1) falls outside its valid points
// counts as not covering x.
bool SectionIndexAt(SlopeSection* section, float x, int32_t& index);
} // namespace Game
