#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

class Camera;

// One LOD group as the manager evaluates it.
struct LODGroupRecord
{
    enum { kMaxLODs = 8 };

    Vector3f referencePoint = Vector3f(0, 0, 0); // the camera distance is measured from here
    float m_FirstLODStart = 0.0f;     // start of LOD 0's range for whole-range fades
    float m_CullThresholdSq = 0.0f;   // beyond it the group shows no LOD (perspective)
    int32_t lodCount = 0;             // 0 to 8
    // Threshold of LOD i, in the unit of the camera term (the visible frustum
    // height at the group's distance over the bias).
    float m_LODDistances[kMaxLODs] = {};
    // Per LOD: a positive cross-fade band width, or a fade code told by its
    // bit pattern (see kFade*); anything else is no fading.
    float m_LODFades[kMaxLODs] = {};
    int32_t m_ForcedLODMask = 0;      // nonzero: used as is
};

// Fade codes of LODGroupRecord::m_LODFades, as bit patterns.
enum : uint32_t
{
    kFadeWholeRange = 0x80000000u,     // -0.0: only this LOD, faded by the position in its range
    kFadeAnimatedToFiner = 0x80000001u, // animated cross-fade from a coarser to this finer LOD
    kFadeAnimatedBoth = 0x80000003u,   // animated cross-fade in both directions
};

// What a camera contributes to LOD selection.
struct CameraLODParameters
{
    bool orthographic = false;
    Vector3f position = Vector3f(0, 0, 0);
    float fieldOfView = 60.0f; // degrees
    float orthographicSize = 5.0f;
};

// The last evaluation for one camera: a mask byte and a fade value per
// record. Mask bit i: LOD i is drawn; bit (LOD count): the group is past its
// last LOD; two adjacent bits: a cross-fade, the fade being the weight of
// the finer LOD.
struct CameraLODData
{
    explicit CameraLODData(MemLabelIdentifier label) : masks(label), fades(label) {}

    const Camera* camera = nullptr;
    double lastEvaluation = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

struct LODMasks
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int count = 0;
};

// Level-of-detail selection per camera and LOD group. Record 0 is a
// permanent empty dummy. Camera culling collects the manager, asks it for the
// masks once per cull and then lets it drop camera data unused for longer
// than the fade time.
class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Entry 0 of the provider list is this manager (the list grows to one
    // entry when empty). No further LOD providers exist in this engine.
    void GetCameraLODData(const Camera* camera, dynamic_array<LODGroupManager*>& providers, int flags);
    // The masks and fades of every record for the camera, evaluated unless
    // the camera was evaluated less than 0.001 s ago (animated fades then
    // advance once per frame). deltaTime steps the animated fades.
    LODMasks CalculateLODMasks(const CameraLODParameters& parameters, const Camera* camera, float deltaTime);
    // Frees the data of every camera not evaluated for longer than the fade
    // time.
    void GarbageCollectCameraLODData();
    void RemoveCamera(const Camera* camera);

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetFadeTime() const { return m_FadeTime; }
    int GetProviderIndex() const { return m_ProviderIndex; }
    int GetRecordCount() const { return int(m_Records.size()); }
    size_t GetCameraDataCount() const { return m_CameraData.size(); }

    // The clock the evaluation times are read from (seconds since start-up
    // by default).
    typedef double (*TimeSource)();
    void SetTimeSource(TimeSource source) { m_Now = source; }

private:
    friend struct LODGroupManagerTestAccess;

    void Evaluate(CameraLODData& data, const CameraLODParameters& parameters, float deltaTime);
    void RemoveCameraDataAt(size_t index);

    int m_ProviderIndex = 0;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_FadeTime = 0.5f;
    dynamic_array<CameraLODData*> m_CameraData;
    TimeSource m_Now;
};

// What the render loops and the renderer scene ask of LOD groups.
class LODGroup
{
public:
    // The per-renderer cross-fade value of a record's result for a renderer
    // in the LODs of rendererMask: 0 outside a fade; a whole-range fade as a
    // negative value; else the weight of the LOD the renderer is in, kept
    // away from 0, 0.5 and 1.
    static float ComputeCrossFade(int recordIndex, uint32_t rendererMask, const uint8_t* masks, const float* fades);
};

// The manager, made by the engine's start-up (null before).
LODGroupManager* GetLODGroupManager();
LODGroupManager* GetLODGroupManagerUnchecked();
