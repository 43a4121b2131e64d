#pragma once
#include "core/math/AABB.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/Hash128.h"
#include <cstdint>
#include <deque>
#include <string>

class BaseRenderer;

// One reflection probe as an object sees it: the probe's box, its cube
// texture and decode values, its position and whether the box projects.
struct ObjectReflectionProbe
{
    Vector3f boxCenter = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    int64_t textureID = 0;
    Vector4f hdrDecode = Vector4f(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;

    bool operator==(const ObjectReflectionProbe& o) const;
    bool operator!=(const ObjectReflectionProbe& o) const { return !(*this == o); }
};

// The two probes an object blends between, and the weight of the first.
struct ObjectReflectionProbes
{
    ObjectReflectionProbe probes[2];
    float blendWeight = 0.0f;

    bool operator==(const ObjectReflectionProbes& o) const
    {
        return probes[0] == o.probes[0] && probes[1] == o.probes[1] && blendWeight == o.blendWeight;
    }
    bool operator!=(const ObjectReflectionProbes& o) const { return !(*this == o); }
};

class RenderTexture;
class Transform;
class Texture;
struct RenderNode;

// A reflection probe (class 215, not registered in this game: callers make
// the record themselves and hand it to the manager). Its world placement
// comes from its transform; without one the probe sits at the origin.
class ReflectionProbe
{
public:
    enum Type { kTypeCube = 0, kTypePlanar = 1 };
    enum Mode { kModeBaked = 0, kModeRealtime = 1, kModeCustom = 2 };

    // The texture shading uses: the baked texture in mode 0, the realtime
    // result while it is valid (else the built-in black cube) in mode 1, the
    // custom texture in mode 2; none, with an error, for any other mode.
    Texture* GetTexture() const;
    // Queues a render (see the manager); answers the schedule frame.
    uint32_t ScheduleRender(int timeSlicing, RenderTexture* target, bool force);
    void ScheduleImmediateRender();

    Vector3f GetWorldPosition() const;
    Matrix4x4f GetLocalToWorldNoScale() const;
    Vector3f GetLossyScale() const;

    int32_t m_Type = kTypeCube;
    int32_t m_Mode = kModeBaked;
    int32_t m_RefreshMode = 0;
    int32_t m_TimeSlicing = 0;
    int32_t m_Resolution = 128;
    int32_t m_Importance = 1;
    Vector3f m_BoxSize = Vector3f(10, 10, 10);
    Vector3f m_BoxOffset = Vector3f(0, 0, 0);
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    int32_t m_CullingMask = -1;
    int32_t m_ClearFlags = 1;
    ColorRGBAf m_BackgroundColor = ColorRGBAf(0.192157f, 0.301961f, 0.47451f, 0.0f);
    Texture* m_BakedTexture = nullptr;
    Texture* m_CustomTexture = nullptr;
    float m_Intensity = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_OcclusionCulling = true;
    bool m_Scheduled = false;
    uint32_t m_LastRenderFrame = 0;
    uint32_t m_ScheduleFrame = 0;
    int32_t m_DataIndex = -1;
    bool m_NeedsImmediateRender = false;
    RenderTexture* m_RealtimeTexture = nullptr;
    bool m_RealtimeTextureValid = false;
    struct ProbeRenderTargets* m_RenderTargets = nullptr;
    RenderTexture* m_TargetTexture = nullptr;
    Transform* m_Transform = nullptr;
    std::string m_Name = "Reflection Probe";
};

// One queued piece of a probe render.
struct ReflectionProbeRequest
{
    enum Kind { kRenderFaces = 0, kFirstConvolution = 1, kFinish = 2, kEverything = 3 };
    ReflectionProbe* probe;
    int kind;
    int faces;
};

// A cube probe as the per-object choice reads it.
struct ProbeData
{
    int64_t textureID;
    Vector4f hdrDecode;
    Vector3f position;
    float boxProjection;
    int32_t importance;
};

struct PlanarProbePosition
{
    Vector3f position;
    Vector3f forward;
};

struct PlanarProbeData
{
    Vector3f axisX;
    Vector3f axisY;
    int64_t textureID;
    Vector4f hdrDecode;
};

// A pair of capture targets shared by probes of equal key.
struct ProbeRenderTargets
{
    Hash128 key;
    bool free = false;
    RenderTexture* a = nullptr;  // capture target and convolution result
    RenderTexture* b = nullptr;  // convolution scratch
    int aID = 0;
    int bID = 0;
};

// The process-wide reflection-probe manager, created by the render settings
// class's initialise hook and destroyed by its clean-up hook. It keeps the
// default reflection (the built-in black cube unless another texture is
// set), the probes handed to it with their data for the per-object choice,
// and the queue of probe renders.
class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The default reflection texture (0: the built-in black cube) and its
    // intensity; the default record and the probe data follow them.
    void SetDefaultTexture(TextureID texture, float intensity);
    float GetDefaultReflectionIntensity() const { return m_DefaultIntensity; }
    // Both entries the default entry: centre 0, infinite extents, the
    // default texture with its decode values, position 0, no box
    // projection; blend weight 0.
    const ObjectReflectionProbes& GetDefaultRecord();

    void AddProbe(ReflectionProbe* probe);
    void RemoveProbe(ReflectionProbe* probe);
    bool HasProbe(const ReflectionProbe* probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Empties and refills the cube and planar arrays from the probes.
    void RebuildProbeData();
    // Refreshes one probe's data entry.
    void UpdateProbeData(ReflectionProbe& probe);
    const dynamic_array<AABB>& GetCubeBounds() const { return m_CubeBounds; }
    const dynamic_array<ProbeData>& GetCubeData() const { return m_CubeData; }
    const dynamic_array<PlanarProbeData>& GetPlanarData() const { return m_PlanarData; }

    // Once per frame after the off-screen cameras: schedules the probes that
    // refresh every frame, rebuilds the data and runs requests. True when a
    // probe finished.
    bool Update();
    // Queues a request; kind 3 goes to the immediate list.
    void AddRequest(ReflectionProbe* probe, int kind, int faces);
    size_t GetQueuedRequestCount() const { return m_Queued.size(); }
    size_t GetImmediateRequestCount() const { return m_Immediate.size(); }

    // The probes of a renderer with its world bounds: the default record for
    // a renderer that uses no probes; with no probe to choose from, the
    // default record with blend weight 1; else the two best probes.
    void GetObjectReflectionProbes(const BaseRenderer& renderer, const AABB& worldBounds,
                                   ObjectReflectionProbes& out);

    // Render-target pool: a free entry with the key, else a new one.
    ProbeRenderTargets* AcquireRenderTargets(const ReflectionProbe& probe);
    size_t GetRenderTargetPoolSize() const { return m_RenderTargetPool.size(); }
    static Hash128 ComputeRenderTargetKey(const ReflectionProbe& probe);

    // The steps of a probe render, also run by the requests.
    void RenderProbeFaces(ReflectionProbe& probe, int faces);
    void ConvolveFirstStep(ReflectionProbe& probe);
    void ConvolveRemaining(ReflectionProbe& probe);
    void FinishProbeRender(ReflectionProbe& probe);

    // The hidden camera the captures use, made on first use.
    class Camera* GetProbeCamera();

private:
    void UpdateDefaultRecord();
    bool RunRequest(const ReflectionProbeRequest& request);
    // Entry of the cube data at the index.
    void FillEntry(ObjectReflectionProbe& entry, int index) const;

    TextureID m_DefaultTexture;
    float m_DefaultIntensity;
    int m_ProbeCameraID;
    dynamic_array<ReflectionProbe*> m_Probes;
    dynamic_array<ProbeRenderTargets*> m_RenderTargetPool;
    dynamic_array<ReflectionProbeRequest> m_Immediate;
    std::deque<ReflectionProbeRequest> m_Queued;
    dynamic_array<AABB> m_CubeBounds;
    dynamic_array<ProbeData> m_CubeData;
    dynamic_array<PlanarProbePosition> m_PlanarPositions;
    dynamic_array<PlanarProbeData> m_PlanarData;
    ObjectReflectionProbes m_DefaultRecord;
};

// Whether the renderer takes its SH from the light probes: no lightmaps and
// usage 1 with usable probes or usage 2 with probe data present.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool lightProbesUsable, bool lightProbesPresent);
// The same with the light probes of the current lightmap settings.
bool RendererUsesLightProbes(const BaseRenderer& renderer);
// The light-probe SH of the node's renderer when it takes its SH from the
// light probes: the probe it stores (usage 2) or the blend at its anchor or
// bounds centre (usage 1, updating the cached cell). False, with out left as
// it was, for a renderer that does not, or whose stored probe does not exist.
// Every render path asks this one question, so that an object is drawn with
// the same SH on each of them.
bool GetRendererProbeSH(const RenderNode& node, float out[27]);
// The renderer's 27 SH coefficients: its light-probe SH, else the ambient SH.
// Without light probes present the ambient SH is taken at once.
void GetObjectSH(const RenderNode& node, const float ambientSH[27], bool lightProbesPresent, float out[27]);

// Blur and copy a cube's mip chain (see the definition); false when not
// complete, also when a shader is missing.
bool ConvolveCubeMips(RenderTexture* a, RenderTexture* b, int faces, int firstLevel, unsigned lastLevel, bool final);
// Draws the blend of two cubes into every level and face of the
// destination; false (nothing drawn) without "Hidden/CubeBlend".
bool CubeBlend(Texture* a, Texture* b, RenderTexture* destination, float blend);
// Draws one face of a cube level as a full-target quad at depth z.
void DrawCubeFace(RenderTexture* destination, int level, int face, float z);
// Forgets the three internal materials (they go with the other objects).
void ForgetCubeMaterials();
// The mip level the remap of destination level o reads (resolution, last
// level index L).
float GetRemapSourceLevel(int resolution, int lastLevel, int level);

// The manager; GetReflectionProbesPtr answers null outside the render
// settings class's life.
ReflectionProbes& GetReflectionProbes();
ReflectionProbes* GetReflectionProbesPtr();
void CreateReflectionProbes();
void DestroyReflectionProbes();

// Whether a reflection probe capture is in progress (the process-wide
// probe-rendering counter is above 0). The sky draws without the sun's
// colour then.
bool IsRenderingReflectionProbe();
// Raises the counter for its lifetime.
class ReflectionProbeRenderScope
{
public:
    ReflectionProbeRenderScope();
    ~ReflectionProbeRenderScope();
    ReflectionProbeRenderScope(const ReflectionProbeRenderScope&) = delete;
    ReflectionProbeRenderScope& operator=(const ReflectionProbeRenderScope&) = delete;
};
