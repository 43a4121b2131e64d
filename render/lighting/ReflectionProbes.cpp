/*
 * Keeps the scene's reflection probes, captures the real-time ones and chooses what each renderer
 * reflects; it also picks per-object light-probe SH. ReflectionProbes::Update reschedules probes,
 * repacks their data and then runs requests, which take a probe through face rendering, two mip
 * convolution steps and a finishing copy. Those steps share the render target pair held in the
 * probe's m_RenderTargets, so they must run in that order. Object look-ups read the packed arrays
 * instead of the probes, and a probe's m_DataIndex holds only until the next RebuildProbeData. The
 * free functions at the end draw the cube faces and restore the device matrices through a scope
 * object.
 */
#include "render/lighting/ReflectionProbes.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "render/mesh/BaseRenderer.h"
#include "scene/ClassRegistry.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/RenderSettings.h"
#include "render/camera/CameraUtil.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "core/math/Rotation.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Set by CreateReflectionProbes and cleared by DestroyReflectionProbes; null outside that span.
ReflectionProbes* g_ReflectionProbes = nullptr;
}

// Compares the floats exactly, so even a tiny change of box, position or decode values makes two
// records differ.
bool ObjectReflectionProbe::operator==(const ObjectReflectionProbe& o) const
{
    return boxCenter == o.boxCenter && boxExtents == o.boxExtents && textureID == o.textureID &&
           hdrDecode == o.hdrDecode && position == o.position && boxProjection == o.boxProjection;
}

namespace
{
// Floor for volumes: boxes that only touch still get a positive weight, and a flat object's volume
// can be divided by.
const float kMinVolume = 1e-5f;

// Builds a name in one expression, which the function-local static constants below need for their
// initialisers.
FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

int64_t TextureIDOf(const Texture* texture) { return texture != nullptr ? int64_t(texture->GetTextureID().GetID()) : 0; }

// Without a texture the intensity is ignored and 1 is used, as the caller then shows a built-in
// black one. The sRGB flag needs both the texture's stored colour space and the active one to be
// 1.
Vector4f DecodeValuesFor(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(0, false, 1.0f);
    const bool srgb = texture->GetStoredColorSpace() == 1 && GetActiveColorSpace() == 1;
    return GetTextureDecodeValues(texture->GetLightmapFormat(), srgb, intensity);
}

// Extents are half sizes, hence the factor 8: extents (1, 2, 3) give 48, the volume of a 2 x 4 x 6
// box.
float Volume(const AABB& box) { return 8.0f * box.m_Extent.x * box.m_Extent.y * box.m_Extent.z; }

// Volume of the overlap of two boxes (inclusive touching), -1 without one.
float IntersectionVolume(const AABB& a, const AABB& b)
{
    if (!AABB::Intersects(a, b))
        return -1.0f;
    // Multiplies the overlap lengths of the three axes. Centres 0 and 1.5 on x with extents of 1
    // overlap from 0.5 to 1; with a full overlap of 2 on y and z the volume is 0.5 * 2 * 2 = 2.
    float volume = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::max(a.m_Center[i] - a.m_Extent[i], b.m_Center[i] - b.m_Extent[i]);
        const float hi = std::min(a.m_Center[i] + a.m_Extent[i], b.m_Center[i] + b.m_Extent[i]);
        volume *= std::max(0.0f, hi - lo);
    }
    return std::max(volume, kMinVolume);
}

// Gives 0 when there is no time manager, so a frame number of 0 may also mean that the count was
// unavailable.
uint32_t CurrentFrameCount()
{
    const Object* time = GetManagerPtrFromTable(kTimeManagerSlot);
    return time != nullptr ? uint32_t(static_cast<const TimeManager*>(time)->GetFrameCount()) : 0;
}

// Shared faces count as inside, so two equal boxes each lie inside the other; a caller that tests
// both ways must accept the first answer.
bool BoxInside(const AABB& inner, const AABB& outer)
{
    for (int i = 0; i < 3; ++i)
        if (inner.m_Center[i] - inner.m_Extent[i] < outer.m_Center[i] - outer.m_Extent[i] ||
            inner.m_Center[i] + inner.m_Extent[i] > outer.m_Center[i] + outer.m_Extent[i])
            return false;
    return true;
}

// The index refers to m_CubeBounds and m_CubeData, so a candidate is good only until the next
// rebuild. The weight is an overlap volume, or 1 for a probe found through the anchor.
struct ProbeCandidate
{
    int index;
    float weight;
    int importance;
    float sqrDistance;
};

// Importance decides first, then overlap, then the nearer centre. Overlaps closer than about
// 0.0032 count as equal: 2.000 and 2.003 differ by 0.003, whose square 9e-6 is under 1e-5, so
// distance decides. Because of this tolerance equality is not transitive, which suits the pairwise
// comparisons below but not std::sort.
bool ProbeCandidateLess(const ProbeCandidate& a, const ProbeCandidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float d = a.weight - b.weight;
    if (d * d > 1e-5f)
        return a.weight > b.weight;
    return a.sqrDistance < b.sqrDistance;
}
} // namespace

// ---------------------------------------------------------------------------
// The probe

Texture* ReflectionProbe::GetTexture() const
{
    // The baked and custom textures may be null and callers have to handle that. A real-time probe
    // shows the black cube until FinishProbeRender has drawn its first result and set
    // m_RealtimeTextureValid.
    switch (m_Mode)
    {
    case kModeBaked:
        return m_BakedTexture;
    case kModeRealtime:
        if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
            return m_RealtimeTexture;
        return BuiltinTextures::GetBlackCubeTexture();
    case kModeCustom:
        return m_CustomTexture;
    default:
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Unknown probe mode: %d", m_Mode);
        LogOutput(message, 0, "", 0, LogModeError, 0, 0);
        return nullptr;
    }
    }
}

// A probe without a transform acts as if it stood unrotated at the origin with scale 1; the two
// getters after this one fall back in the same way.
Vector3f ReflectionProbe::GetWorldPosition() const
{
    return m_Transform != nullptr ? m_Transform->GetPosition() : Vector3f(0, 0, 0);
}

Matrix4x4f ReflectionProbe::GetLocalToWorldNoScale() const
{
    if (m_Transform != nullptr)
        return m_Transform->GetLocalToWorldMatrixNoScale();
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

Vector3f ReflectionProbe::GetLossyScale() const
{
    return m_Transform != nullptr ? m_Transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

// Returns the frame in which the render was scheduled. While one is pending, an unforced call
// changes nothing, its target included, and returns the earlier frame. Slicing mode 1 queues each
// face on its own, mode 2 goes to the immediate list and other values queue all six faces at once.
uint32_t ReflectionProbe::ScheduleRender(int timeSlicing, RenderTexture* target, bool force)
{
    if (m_Scheduled && !force)
        return m_ScheduleFrame;
    m_Scheduled = false;
    // With no targets held, the first face request acquires a set for this render.
    m_RenderTargets = nullptr;
    m_TargetTexture = target;
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (timeSlicing == 2)
        ScheduleImmediateRender();
    else if (manager != nullptr)
    {
        // Update runs one queued request per call, so this split spreads the capture: six face
        // requests plus two more take 8 calls, against 3 when all faces share one request.
        if (timeSlicing == 1)
            for (int face = 0; face < 6; ++face)
                manager->AddRequest(this, ReflectionProbeRequest::kRenderFaces, 1 << face);
        else
            manager->AddRequest(this, ReflectionProbeRequest::kRenderFaces, 63);
        // Has to follow every face request, since the queue is first in, first out and the
        // convolution reads the finished faces.
        manager->AddRequest(this, ReflectionProbeRequest::kFirstConvolution, 63);
        manager->AddRequest(this, ReflectionProbeRequest::kFinish, 63);
        m_Scheduled = true;
    }
    m_ScheduleFrame = CurrentFrameCount();
    return m_ScheduleFrame;
}

void ReflectionProbe::ScheduleImmediateRender()
{
    // The flag is set in any mode, but only a real-time probe gets a request; FinishProbeRender
    // clears it.
    m_NeedsImmediateRender = true;
    if (m_Mode == kModeRealtime)
        if (ReflectionProbes* manager = GetReflectionProbesPtr())
            manager->AddRequest(this, ReflectionProbeRequest::kEverything, 63);
}

// ---------------------------------------------------------------------------
// The manager

ReflectionProbes::ReflectionProbes()
    : m_DefaultTexture(0), m_DefaultIntensity(1.0f), m_ProbeCameraID(0), m_Probes(kMemRenderer),
      m_RenderTargetPool(kMemRenderer), m_Immediate(kMemRenderer), m_CubeBounds(kMemRenderer),
      m_CubeData(kMemRenderer), m_PlanarPositions(kMemRenderer), m_PlanarData(kMemRenderer)
{
}

// The manager owns the pooled target records, their textures and the probe camera's game object,
// but not the probes in m_Probes.
ReflectionProbes::~ReflectionProbes()
{
    // The textures and the camera may have gone with the other objects
    // already: they are looked up by ID.
    for (ProbeRenderTargets* targets : m_RenderTargetPool)
    {
        for (int id : {targets->aID, targets->bID})
            if (RenderTexture* texture = PPtr<RenderTexture>(id).DereferenceChecked())
                DestroySingleObject(texture);
        QuarnDelete(targets, kMemRenderer);
    }
    if (Camera* camera = PPtr<Camera>(m_ProbeCameraID).DereferenceChecked())
        DestroyObjectWithChecks(camera->GetGameObjectPtr(), true);
}

void ReflectionProbes::SetDefaultTexture(TextureID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    // The rebuild also renews the default record, so the new texture shows up in it at once.
    RebuildProbeData();
}

// Builds the record used where no probe applies. Both slots hold the same entry, so the blend
// weight makes no difference to what is reflected.
void ReflectionProbes::UpdateDefaultRecord()
{
    ObjectReflectionProbe entry;
    // Infinite extents let the default box cover every position.
    const float inf = std::numeric_limits<float>::infinity();
    entry.boxExtents = Vector3f(inf, inf, inf);
    TextureID texture = m_DefaultTexture;
    int lightmapFormat = 0;
    bool srgb = false;
    // Only an ID is stored for a set default, so its decoding assumes format 0 without sRGB. The
    // built-in black cube, used for ID 0, is at hand as an object and supplies its own format.
    if (texture.GetID() == 0)
    {
        texture = BuiltinTextures::GetBlackCubeTextureID();
        if (const Cubemap* cube = BuiltinTextures::GetBlackCubeTexture())
        {
            lightmapFormat = cube->GetLightmapFormat();
            srgb = cube->GetStoredColorSpace() == 1 && GetActiveColorSpace() == 1;
        }
    }
    entry.textureID = texture.GetID();
    entry.hdrDecode = GetTextureDecodeValues(lightmapFormat, srgb, m_DefaultIntensity);
    m_DefaultRecord.probes[0] = entry;
    m_DefaultRecord.probes[1] = entry;
    m_DefaultRecord.blendWeight = 0.0f;
}

// The reference points at a member that the next call writes again; copy the record to keep it, as
// GetObjectReflectionProbes does.
const ObjectReflectionProbes& ReflectionProbes::GetDefaultRecord()
{
    // The built-in textures and the colour space may change between frames.
    UpdateDefaultRecord();
    return m_DefaultRecord;
}

// Null and already registered probes are ignored. The packed arrays are left alone, so the probe
// can be chosen for objects only after the next RebuildProbeData, such as the one in Update.
void ReflectionProbes::AddProbe(ReflectionProbe* probe)
{
    if (probe != nullptr && !HasProbe(probe))
        m_Probes.push_back(probe);
}

// Must run before a registered probe is destroyed, because the probe list and both request lists
// hold plain pointers.
void ReflectionProbes::RemoveProbe(ReflectionProbe* probe)
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
        if (m_Probes[i] == probe)
        {
            m_Probes.erase(m_Probes.begin() + i);
            break;
        }
    // Its requests and its place in the data go with it.
    std::deque<ReflectionProbeRequest> kept;
    for (const ReflectionProbeRequest& request : m_Queued)
        if (request.probe != probe)
            kept.push_back(request);
    m_Queued.swap(kept);
    // Runs from the back so that an erase does not shift the entries still to be checked.
    for (size_t i = m_Immediate.size(); i-- > 0;)
        if (m_Immediate[i].probe == probe)
            m_Immediate.erase(m_Immediate.begin() + i);
    if (probe != nullptr)
    {
        // Hands the pair back to the pool, as FinishProbeRender will no longer run for this probe.
        if (probe->m_RenderTargets != nullptr)
            probe->m_RenderTargets->free = true;
        probe->m_RenderTargets = nullptr;
        probe->m_DataIndex = -1;
    }
    // Closes the gap in the arrays and renumbers the m_DataIndex of the probes that came after
    // this one.
    RebuildProbeData();
}

// Compares pointers and never reads through them, so even a stale pointer may be asked about.
bool ReflectionProbes::HasProbe(const ReflectionProbe* probe) const
{
    for (const ReflectionProbe* p : m_Probes)
        if (p == probe)
            return true;
    return false;
}

// Rewrites one probe's packed record in place. RebuildProbeData must have given it an index first;
// the probe's type tells which set of arrays the index belongs to, and the size checks skip an
// index beyond their end.
void ReflectionProbes::UpdateProbeData(ReflectionProbe& probe)
{
    const int index = probe.m_DataIndex;
    if (index < 0)
        return;
    const Texture* texture = probe.GetTexture();
    if (probe.m_Type == ReflectionProbe::kTypeCube && size_t(index) < m_CubeData.size())
    {
        ProbeData& data = m_CubeData[size_t(index)];
        const Vector3f position = probe.GetWorldPosition();
        data.textureID = texture != nullptr ? TextureIDOf(texture) : int64_t(BuiltinTextures::GetBlackCubeTextureID().GetID());
        data.hdrDecode = DecodeValuesFor(texture, probe.m_Intensity);
        data.position = position;
        data.boxProjection = probe.m_BoxProjection ? 1.0f : 0.0f;
        data.importance = probe.m_Importance;
        const Vector3f size = probe.m_BoxSize;
        // A negative box size is taken by its absolute value and halved: size (10, -4, 6) gives
        // extents (5, 2, 3). The offset is added along the world axes, so rotating the probe does
        // not turn its box.
        m_CubeBounds[size_t(index)] =
            AABB(position + probe.m_BoxOffset, Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f);
    }
    else if (probe.m_Type == ReflectionProbe::kTypePlanar && size_t(index) < m_PlanarData.size())
    {
        const Matrix4x4f m = probe.GetLocalToWorldNoScale();
        const Vector3f scale = probe.GetLossyScale();
        // The lower limit keeps the divisions below from dividing by zero or flipping an axis.
        // RenderProbeFaces applies the same limit, so the captured area and these axes agree.
        const float sx = std::max(scale.x, 0.01f), sy = std::max(scale.y, 0.01f);
        PlanarProbePosition& placed = m_PlanarPositions[size_t(index)];
        // Column 3 of the matrix holds the position; columns 0, 1 and 2 hold the right, up and
        // forward axes.
        placed.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
        placed.forward = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        PlanarProbeData& data = m_PlanarData[size_t(index)];
        // Dividing the unscaled axis by the scale makes a dot product with it run from -1 to 1
        // across the probe: at scale 2, a point 2 units along the axis gives 1.
        data.axisX = Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)) / sx;
        data.axisY = Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)) / sy;
        data.textureID = texture != nullptr ? TextureIDOf(texture) : int64_t(BuiltinTextures::GetBlackTextureID().GetID());
        data.hdrDecode = DecodeValuesFor(texture, probe.m_Intensity);
    }
}

// Fills the arrays again in the order of m_Probes. Cube and planar probes are numbered apart, so
// one of each can have index 0. Bounds and data of a kind always grow together, which lets one
// index serve both.
void ReflectionProbes::RebuildProbeData()
{
    m_CubeBounds.clear();
    m_CubeData.clear();
    m_PlanarPositions.clear();
    m_PlanarData.clear();
    m_CubeBounds.reserve(m_Probes.size());
    m_CubeData.reserve(m_Probes.size());
    UpdateDefaultRecord();
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->m_Type == ReflectionProbe::kTypeCube)
        {
            probe->m_DataIndex = int(m_CubeData.size());
            // The empty records have to exist before UpdateProbeData runs, since it writes only to
            // an index within the arrays.
            m_CubeBounds.push_back(AABB());
            m_CubeData.push_back(ProbeData());
        }
        else if (probe->m_Type == ReflectionProbe::kTypePlanar)
        {
            probe->m_DataIndex = int(m_PlanarData.size());
            m_PlanarPositions.push_back(PlanarProbePosition());
            m_PlanarData.push_back(PlanarProbeData());
        }
        else
        {
            probe->m_DataIndex = -1;
            continue;
        }
        UpdateProbeData(*probe);
    }
}

// Unregistered probes are refused, so with the purge in RemoveProbe the waiting lists name
// registered probes only. A kEverything request is kept once per probe; the other kinds are queued
// as they come, repeats included.
void ReflectionProbes::AddRequest(ReflectionProbe* probe, int kind, int faces)
{
    if (!HasProbe(probe))
        return;
    if (kind == ReflectionProbeRequest::kEverything)
    {
        for (const ReflectionProbeRequest& request : m_Immediate)
            if (request.probe == probe && request.kind == kind)
                return;
        m_Immediate.push_back(ReflectionProbeRequest{probe, kind, faces});
        probe->m_Scheduled = true;
        return;
    }
    m_Queued.push_back(ReflectionProbeRequest{probe, kind, faces});
}

// Returns true when a request brought a probe to its end in this call.
bool ReflectionProbes::Update()
{
    // Probes with refresh mode 1 are asked for again on each call; as the call is unforced, one
    // that is still pending keeps its place in the queue.
    for (ReflectionProbe* probe : m_Probes)
        if (probe->m_RefreshMode == 1 && probe->m_Mode == ReflectionProbe::kModeRealtime)
            probe->ScheduleRender(probe->m_TimeSlicing, nullptr, false);
    // Picks up probes that moved or changed since the last call, before a capture or an object
    // look-up reads the arrays.
    RebuildProbeData();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // With real-time probes switched off the requests stay in their lists and run once the setting
    // is on again.
    if (quality == nullptr || !quality->GetCurrent().realtimeReflectionProbes)
        return false;
    bool finished = false;
    // A request may add requests: run the list as it was.
    dynamic_array<ReflectionProbeRequest> immediate(kMemRenderer);
    immediate.swap(m_Immediate);
    for (const ReflectionProbeRequest& request : immediate)
        finished |= RunRequest(request);
    // One queued step per call bounds the cost of a frame, however many probes wait.
    if (!m_Queued.empty())
    {
        const ReflectionProbeRequest request = m_Queued.front();
        m_Queued.pop_front();
        finished |= RunRequest(request);
    }
    return finished;
}

// Reports true only for the kinds that end with FinishProbeRender.
bool ReflectionProbes::RunRequest(const ReflectionProbeRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
    case ReflectionProbeRequest::kRenderFaces:
        RenderProbeFaces(probe, request.faces);
        return false;
    case ReflectionProbeRequest::kFirstConvolution:
        ConvolveFirstStep(probe);
        return false;
    case ReflectionProbeRequest::kFinish:
        ConvolveRemaining(probe);
        FinishProbeRender(probe);
        return true;
    case ReflectionProbeRequest::kEverything:
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const int bounces = settings != nullptr ? settings->m_ReflectionBounces : 1;
        // Each bounce is a full capture that publishes its result before the next begins, so with
        // 2 bounces the second capture can reflect what the first one produced.
        for (int bounce = 0; bounce < bounces; ++bounce)
        {
            RenderProbeFaces(probe, 63);
            ConvolveFirstStep(probe);
            ConvolveRemaining(probe);
            FinishProbeRender(probe);
        }
        return true;
    }
    default:
        return false;
    }
}

// Identifies targets that can stand in for each other. The fields are copied into a byte array by
// hand, at offsets 0, 8, 12, 16, 17 and 21, so no padding bytes of unknown value enter the hash.
// The frame index is one of them: a set matches only a request with the same frame index.
Hash128 ReflectionProbes::ComputeRenderTargetKey(const ReflectionProbe& probe)
{
    uint8_t bytes[8 + 4 + 4 + 1 + 4 + 1];
    const uint64_t frame = IsGfxDevice() ? uint64_t(GetGfxDevice().GetFrameIndex()) : 0;
    const int32_t type = probe.m_Type, resolution = probe.m_Resolution;
    const int32_t colorSpace = GetActiveColorSpace();
    const uint8_t hdr = probe.m_HDR ? 1 : 0;
    const uint8_t srgb = colorSpace == 1 && !probe.m_HDR ? 1 : 0;
    std::memcpy(bytes, &frame, 8);
    std::memcpy(bytes + 8, &type, 4);
    std::memcpy(bytes + 12, &resolution, 4);
    bytes[16] = hdr;
    std::memcpy(bytes + 17, &colorSpace, 4);
    bytes[21] = srgb;
    Hash128 key;
    SpookyHash128(bytes, sizeof(bytes), &key.hashData.u64[0], &key.hashData.u64[1]);
    return key;
}

namespace
{
// Without mips both convolution steps return early, as they test GetMipMap, and CubeBlend copies
// level 0 alone.
bool ProbeTexturesHaveMips() { return GetGraphicsCaps().shaderCapsLevel > 20; }

// Makes a cube or square 2D texture without depth, in the probe's resolution and format. The
// caller owns it and must expect null.
RenderTexture* CreateProbeRenderTexture(const ReflectionProbe& probe, bool mipMaps)
{
    Object* object = ProduceObject(ClassID::RenderTexture, 0, kMemRenderer, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->ResetToDefaults();
    texture->SetHideFlags(61);
    texture->SetName(probe.m_Name.c_str());
    texture->SetWidth(probe.m_Resolution);
    texture->SetHeight(probe.m_Resolution);
    GfxDevice& device = GetGfxDevice();
    texture->SetColorFormat(probe.m_HDR ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat());
    texture->SetDepthFormat(RenderTexture::kDepthNone);
    texture->SetDimension(probe.m_Type == ReflectionProbe::kTypeCube ? Lumaform::kTexDimCube : Lumaform::kTexDim2D);
    // The same condition goes into ComputeRenderTargetKey, so pooled textures of different sRGB
    // state are not mixed up.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == 1 && !probe.m_HDR);
    texture->SetMipMap(mipMaps);
    // The convolution writes the mip levels itself; generated ones would replace its results.
    texture->SetGenerateMips(false);
    texture->Create();
    texture->AfterLoad(4);
    return texture;
}
} // namespace

// Takes the first free set with the same key or adds a new one. The set is returned even when its
// textures could not be made, so users have to test a and b. It stays taken until its free flag is
// set again.
ProbeRenderTargets* ReflectionProbes::AcquireRenderTargets(const ReflectionProbe& probe)
{
    const Hash128 key = ComputeRenderTargetKey(probe);
    for (ProbeRenderTargets* entry : m_RenderTargetPool)
        if (entry->free && entry->key == key)
        {
            entry->free = false;
            return entry;
        }
    ProbeRenderTargets* entry = QuarnNew<ProbeRenderTargets>(kMemRenderer);
    entry->key = key;
    entry->free = false;
    if (IsGfxDevice())
    {
        const bool mips = ProbeTexturesHaveMips();
        entry->a = CreateProbeRenderTexture(probe, mips);
        entry->b = CreateProbeRenderTexture(probe, mips);
        // The IDs let the destructor find the textures without trusting pointers that may have
        // gone stale.
        entry->aID = entry->a != nullptr ? entry->a->GetInstanceID() : 0;
        entry->bID = entry->b != nullptr ? entry->b->GetInstanceID() : 0;
    }
    m_RenderTargetPool.push_back(entry);
    return entry;
}

// One camera serves all probes, so RenderProbeFaces sets everything it relies on before each
// capture. It is found by ID, and a new one is made if it was destroyed in the meantime.
Camera* ReflectionProbes::GetProbeCamera()
{
    if (Camera* camera = PPtr<Camera>(m_ProbeCameraID).DereferenceChecked())
        return camera;
    Quarn::GameObject& gameObject =
        CreateGameObjectWithHideFlags("Reflection Probes Camera", true, 61, "Camera", nullptr);
    Camera* camera = gameObject.QueryComponent<Camera>();
    // Disabled so that it draws only when RenderProbeFaces calls on it, and not with the scene's
    // cameras.
    if (camera != nullptr)
        camera->SetEnabled(false);
    m_ProbeCameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    return camera;
}

namespace
{
// Quality shadow distance swapped for the probe's while it captures.
class ShadowDistanceSwap
{
public:
    explicit ShadowDistanceSwap(float distance) : m_Quality(GetQualitySettingsPtr())
    {
        if (m_Quality != nullptr)
        {
            m_Saved = m_Quality->GetShadowDistance();
            m_Quality->SetShadowDistance(std::max(distance, 0.0f));
        }
    }
    // Restores the setting at the end of the scope, so later cameras get their own shadow distance
    // back.
    ~ShadowDistanceSwap()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_Saved);
    }

private:
    // Null without quality settings; constructor and destructor then do nothing.
    QualitySettings* m_Quality;
    float m_Saved = 0.0f;
};

// Rounds each channel to the nearest of 256 steps and makes the colour opaque: 0.5 becomes 127.5 +
// 0.5 = 128, so 128 / 255, about 0.502. Values outside 0 to 1 are clamped first.
ColorRGBAf QuantizedBackground(const ColorRGBAf& color)
{
    auto q = [](float v) { return float(int(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    return ColorRGBAf(q(color.r), q(color.g), q(color.b), 1.0f);
}
} // namespace

// Draws the faces in the mask into texture a of the probe's targets. A planar probe ignores the
// mask and renders its single view.
void ReflectionProbes::RenderProbeFaces(ReflectionProbe& probe, int faces)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool oneBounce = settings != nullptr && settings->m_ReflectionBounces == 1;
    if (oneBounce)
    {
        // No probe reflects another probe's earlier result.
        const int64_t black = BuiltinTextures::GetBlackCubeTextureID().GetID();
        const Vector4f decode = GetTextureDecodeValues(0, false, 1.0f);
        // Only the packed records are overwritten, and the rebuild at the end brings the real
        // values back. With more bounces this is skipped, since earlier results are then meant to
        // be seen.
        for (ProbeData& data : m_CubeData)
        {
            data.textureID = black;
            data.hdrDecode = decode;
        }
    }
    // The first request of a render takes the targets; later face requests find them here and add
    // to the same texture.
    if (probe.m_RenderTargets == nullptr)
        probe.m_RenderTargets = AcquireRenderTargets(probe);
    RenderTexture* a = probe.m_RenderTargets->a;
    Camera* camera = a != nullptr ? GetProbeCamera() : nullptr;
    if (camera != nullptr)
    {
        // Makes IsRenderingReflectionProbe return true for the length of the capture.
        ReflectionProbeRenderScope scope;
        ShadowDistanceSwap shadows(probe.m_ShadowDistance);
        Transform& transform = *camera->GetGameObject().GetTransformPtr();
        camera->SetNear(probe.m_NearClip);
        camera->SetFar(probe.m_FarClip);
        camera->SetClearFlags(uint32_t(probe.m_ClearFlags));
        camera->SetCullingMask(uint32_t(probe.m_CullingMask));
        camera->SetBackgroundColor(QuantizedBackground(probe.m_BackgroundColor));
        camera->SetOcclusionCulling(probe.m_OcclusionCulling);
        if (probe.m_Type == ReflectionProbe::kTypeCube)
        {
            // The second argument is true only when all six faces are redrawn; in a time-sliced
            // render the texture already holds faces of earlier requests, which have to survive.
            RenderTexture::DiscardContentsIfCreated(a, faces == 63, true);
            transform.SetRotation(Quaternionf::identity());
            camera->SetOrthographic(false);
            transform.SetPosition(probe.GetWorldPosition());
            camera->SetAspect(1.0f);
            camera->RenderToCubemap(a, faces);
        }
        else
        {
            const Matrix4x4f m = probe.GetLocalToWorldNoScale();
            const Vector3f scale = probe.GetLossyScale();
            const Vector3f forward(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
            const Vector3f up(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
            const Vector3f position(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
            // The camera stands in front of the plane by the near distance and looks back at it,
            // so its near plane falls on the probe: with a near clip of 0.3 it sits 0.3 units out.
            transform.SetPosition(position + forward * probe.m_NearClip);
            Quaternionf rotation = Quaternionf::identity();
            // Both axes are negated: the view runs against the probe's forward axis and the image
            // is turned upside down relative to its up axis.
            LookRotationToQuaternion(-forward, -up, rotation);
            transform.SetRotation(rotation);
            camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
            camera->SetOrthographic(true);
            const float sx = std::max(scale.x, 0.01f), sy = std::max(scale.y, 0.01f);
            // The size follows the y scale and the aspect adds the x scale: 2 by 1 gives size 1
            // and aspect 2.
            camera->SetOrthographicSize(sy);
            camera->SetAspect(sx / sy);
            camera->SetTargetTexture(a);
            camera->StandaloneRender(2, nullptr, std::string());
            // The camera is shared and outlives this capture, so it must not keep hold of a pooled
            // texture.
            camera->SetTargetTexture(nullptr);
        }
    }
    // Undoes the blackening above and is needed even when no camera was available to render.
    if (oneBounce)
        RebuildProbeData();
}

// Blurs level 1 alone. It leaves its result in both textures, and ConvolveRemaining depends on
// that: its first pass reads level 1 from b.
void ReflectionProbes::ConvolveFirstStep(ReflectionProbe& probe)
{
    ProbeRenderTargets* targets = probe.m_RenderTargets;
    if (targets == nullptr || targets->a == nullptr || !targets->a->GetMipMap())
        return;
    ConvolveCubeMips(targets->a, targets->b, 63, 1, 1, false);
}

void ReflectionProbes::ConvolveRemaining(ReflectionProbe& probe)
{
    ProbeRenderTargets* targets = probe.m_RenderTargets;
    if (targets == nullptr || targets->a == nullptr || !targets->a->GetMipMap())
        return;
    // The largest unsigned value asks for all levels to the end, as ConvolveCubeMips limits it to
    // the last one.
    ConvolveCubeMips(targets->a, targets->b, 63, 2, unsigned(-1), true);
}

// Publishes texture a, either to the target the caller gave or to the probe's own real-time
// texture, and returns the pair to the pool.
void ReflectionProbes::FinishProbeRender(ReflectionProbe& probe)
{
    RenderTexture* a = probe.m_RenderTargets != nullptr ? probe.m_RenderTargets->a : nullptr;
    if (probe.m_TargetTexture != nullptr)
    {
        // With the same texture as both sources the blend is a plain copy, mip levels included.
        if (a != nullptr)
            CubeBlend(a, a, probe.m_TargetTexture, 1.0f);
        // The result now lives in the caller's target, so the probe's own copy is destroyed and
        // marked invalid together.
        if (probe.m_RealtimeTexture != nullptr)
        {
            DestroySingleObject(probe.m_RealtimeTexture);
            probe.m_RealtimeTexture = nullptr;
            probe.m_RealtimeTextureValid = false;
        }
    }
    else
    {
        if (probe.m_RealtimeTexture == nullptr && IsGfxDevice())
            probe.m_RealtimeTexture = CreateProbeRenderTexture(probe, ProbeTexturesHaveMips());
        // The texture becomes valid only when the copy was drawn; without the
        // blend shader it keeps what it had.
        if (a != nullptr && probe.m_RealtimeTexture != nullptr && CubeBlend(a, a, probe.m_RealtimeTexture, 1.0f))
            probe.m_RealtimeTextureValid = true;
        probe.m_Scheduled = false;
        probe.m_LastRenderFrame = CurrentFrameCount();
    }
    // Lets objects drawn after this point use the new texture without waiting for the next
    // rebuild.
    UpdateProbeData(probe);
    probe.m_NeedsImmediateRender = false;
    // Comes last because the copies above still read the pair; once it is free another probe may
    // draw into it.
    if (probe.m_RenderTargets != nullptr)
        probe.m_RenderTargets->free = true;
    probe.m_RenderTargets = nullptr;
}

// Does not check the index; the caller passes only those of candidates taken from these arrays.
void ReflectionProbes::FillEntry(ObjectReflectionProbe& entry, int index) const
{
    const AABB& box = m_CubeBounds[size_t(index)];
    const ProbeData& data = m_CubeData[size_t(index)];
    entry.boxCenter = box.m_Center;
    entry.boxExtents = box.m_Extent;
    entry.textureID = data.textureID;
    entry.hdrDecode = data.hdrDecode;
    entry.position = data.position;
    entry.boxProjection = data.boxProjection;
}

// Fills out with up to two probes and a blend weight, which is the share of slot 0. Both slots
// start as the default, so with one probe found slot 1 still holds the default reflection and the
// weight fades towards it.
void ReflectionProbes::GetObjectReflectionProbes(const BaseRenderer& renderer, const AABB& worldBounds,
                                                 ObjectReflectionProbes& out)
{
    int usage = renderer.GetReflectionProbeUsage();
    out = GetDefaultRecord();
    if (usage <= 0)
        return;
    AABB bounds = worldBounds;
    // A placed cube probe on the anchor is the only one.
    ProbeCandidate best[2];
    int count = 0;
    if (Transform* anchor = renderer.GetProbeAnchor().DereferenceChecked())
    {
        for (const ReflectionProbe* probe : m_Probes)
            if (probe->m_Transform == anchor && probe->m_Type == ReflectionProbe::kTypeCube &&
                probe->m_DataIndex >= 0 && size_t(probe->m_DataIndex) < m_CubeData.size())
            {
                best[0] = ProbeCandidate{probe->m_DataIndex, 1.0f, probe->m_Importance, 0.0f};
                count = 1;
                // Usage 3 means the first probe at full weight, so the blending further down is
                // passed over.
                usage = 3;
                break;
            }
        // An anchor that is no placed cube probe only moves the centre of the test box; the
        // object's extents stay.
        if (count == 0)
            bounds.m_Center = anchor->GetPosition();
    }
    if (count == 0)
    {
        // The two best overlapping probes, kept in order as the boxes are met.
        for (size_t i = 0; i < m_CubeBounds.size(); ++i)
        {
            // A negative weight marks a box that misses the object; a merely touching one stays in
            // with the minimum weight.
            const float weight = IntersectionVolume(m_CubeBounds[i], bounds);
            if (weight < 0.0f)
                continue;
            const ProbeCandidate candidate{int(i), weight, m_CubeData[i].importance,
                                           SqrMagnitude(bounds.m_Center - m_CubeBounds[i].m_Center)};
            // Keeps the better of the two in slot 0. With equal importance and overlaps met as 2,
            // 5, 3, the slots go from [2] to [5, 2], and then 3 replaces 2 to give [5, 3].
            if (count < 2)
                best[count++] = candidate;
            else if (ProbeCandidateLess(candidate, best[1]))
                best[1] = candidate;
            if (count == 2 && ProbeCandidateLess(best[1], best[0]))
                std::swap(best[0], best[1]);
        }
    }
    if (count == 0)
    {
        out.blendWeight = 1.0f;
        return;
    }
    for (int k = 0; k < count; ++k)
        FillEntry(out.probes[k], best[k].index);

    if (usage == 3)
        out.blendWeight = 1.0f;
    else
    {
        // The floor keeps flat or empty bounds from causing a division by zero.
        const float volume = std::max(kMinVolume, Volume(bounds));
        const float w0 = best[0].weight;
        // A second probe always weighs at least kMinVolume, so a weight above 0 below means that
        // there is one.
        const float w1 = count > 1 ? best[1].weight : 0.0f;
        if (w1 > 0.0f)
        {
            const AABB& box0 = m_CubeBounds[size_t(best[0].index)];
            const AABB& box1 = m_CubeBounds[size_t(best[1].index)];
            // A more important probe, or at equal importance one whose box lies inside the other,
            // gets the part of the object it covers and the other the rest: covering 2 of a volume
            // of 8 gives 0.25. Otherwise the overlaps are weighed against each other, so 2 and 6
            // also give 0.25.
            if (best[0].importance > best[1].importance)
                out.blendWeight = w0 / volume;
            else if (best[1].importance > best[0].importance)
                out.blendWeight = 1.0f - w1 / volume;
            else if (BoxInside(box0, box1))
                out.blendWeight = w0 / volume;
            else if (BoxInside(box1, box0))
                out.blendWeight = 1.0f - w1 / volume;
            else
                out.blendWeight = w0 / (w0 + w1);
        }
        else if (usage == 2)
            out.blendWeight = std::min(std::max(w0 / volume, 0.0f), 1.0f);
        else
            out.blendWeight = 1.0f;
    }
    // Box-projected probes reach at least over the object.
    const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
    for (int k = 0; k < 2; ++k)
    {
        ObjectReflectionProbe& entry = out.probes[k];
        if (!(entry.boxProjection > 0.0f))
            continue;
        // Works on the copy in out, so the shared bounds stay as they are. A box from 0 to 10 on
        // an axis, with an object from 9 to 12, grows to 0 to 12: centre 6, extent 6.
        AABBMinMax box(entry.boxCenter - entry.boxExtents, entry.boxCenter + entry.boxExtents);
        box.Encapsulate(lo);
        box.Encapsulate(hi);
        entry.boxCenter = (box.min + box.max) * 0.5f;
        entry.boxExtents = (box.max - box.min) * 0.5f;
    }
}

// ---------------------------------------------------------------------------
// Per-object SH

bool RendererUsesLightProbes(const BaseRenderer& renderer, bool lightProbesUsable, bool lightProbesPresent)
{
    // An index below 0xFFFE in either slot counts as a real lightmap, and such a renderer gets no
    // light from probes.
    if (renderer.GetLightmapIndexRaw(0) < 0xFFFE || renderer.GetLightmapIndexRaw(1) < 0xFFFE)
        return false;
    // Usage 1 interpolates and needs usable probe data; usage 2 reads one fixed cell and needs
    // only the probes object.
    const int usage = renderer.GetLightProbeUsage();
    return (usage == 1 && lightProbesUsable) || (usage == 2 && lightProbesPresent);
}

bool RendererUsesLightProbes(const BaseRenderer& renderer)
{
    // The renderer's own settings first: they need no look-up of the probes.
    if (!RendererUsesLightProbes(renderer, true, true))
        return false;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const LightProbes* probes = lightmaps != nullptr ? lightmaps->GetLightProbes() : nullptr;
    // An empty probe set still passes for usage 2; the cell range check in GetRendererProbeSH then
    // turns it down.
    return RendererUsesLightProbes(renderer, probes != nullptr && probes->GetProbeCount() > 0, probes != nullptr);
}

// Writes out only when it returns true, so the caller must supply other values after false.
bool GetRendererProbeSH(const RenderNode& node, float out[27])
{
    BaseRenderer* renderer = node.renderer;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    if (renderer == nullptr || lightmaps == nullptr || !RendererUsesLightProbes(*renderer))
        return false;
    // Cannot be null here: RendererUsesLightProbes has just required it for either usage.
    const LightProbes* probes = lightmaps->GetLightProbes();
    SphericalHarmonicsL2 sh;
    if (renderer->GetLightProbeUsage() == 2)
    {
        // For usage 2 the stored index names the probe to read, and one out of range fails; for
        // usage 1 the same field is merely a starting hint.
        const int cell = renderer->GetLightProbeCellIndex();
        if (cell < 0 || cell >= probes->GetProbeCount() || !lightmaps->GetProbeSH(cell, sh))
            return false;
    }
    else
    {
        Vector3f position = node.worldAABB.m_Center;
        // An anchor replaces the bounds' centre, so several renderers sharing one get their light
        // from the same point.
        if (const Transform* anchor = renderer->GetProbeAnchor().DereferenceChecked())
            position = anchor->GetPosition();
        int hint = renderer->GetLightProbeCellIndex();
        lightmaps->GetInterpolatedProbeSH(position, hint, sh);
        // Stores the cell for the next look-up, so this call changes the renderer although the
        // node is const.
        renderer->SetLightProbeCellIndex(hint);
    }
    std::memcpy(out, sh.sh, sizeof(sh.sh));
    return true;
}

// Always fills all 27 floats, from the ambient values when the probes give nothing.
void GetObjectSH(const RenderNode& node, const float ambientSH[27], bool lightProbesPresent, float out[27])
{
    if (lightProbesPresent && GetRendererProbeSH(node, out))
        return;
    std::memcpy(out, ambientSH, 27 * sizeof(float));
}

// Needs CreateReflectionProbes to have run; code that may come earlier or later should use the
// pointer version and test it.
ReflectionProbes& GetReflectionProbes() { return *g_ReflectionProbes; }
ReflectionProbes* GetReflectionProbesPtr() { return g_ReflectionProbes; }

// Repeated calls keep the existing manager and its registered probes.
void CreateReflectionProbes()
{
    if (g_ReflectionProbes == nullptr)
        g_ReflectionProbes = QuarnNew<ReflectionProbes>(kMemRenderer);
}

void DestroyReflectionProbes()
{
    QuarnDelete(g_ReflectionProbes, kMemRenderer);
    // Lets the manager be created again, and makes late calls to GetReflectionProbesPtr see null.
    g_ReflectionProbes = nullptr;
}

namespace
{
// A count and not a flag, so the end of an inner scope does not end an outer one.
int g_ProbeRenderCount = 0;
}

bool IsRenderingReflectionProbe() { return g_ProbeRenderCount > 0; }
ReflectionProbeRenderScope::ReflectionProbeRenderScope() { ++g_ProbeRenderCount; }
ReflectionProbeRenderScope::~ReflectionProbeRenderScope() { --g_ProbeRenderCount; }

// ---------------------------------------------------------------------------
// Cube convolution and copies

namespace
{
// Texture direction of each face's corners 0 to 3.
const float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

// A power of two, 2^-16, so subtracting it from z near 1 is exact and each face drawn in one
// convolution gets its own depth.
const float kDepthStep = 1.0f / 65536.0f;

// The internal material of a hidden shader, made once; null while the
// shader is missing (looked up again next time).
Quarn::Material* GetHiddenMaterial(Quarn::Material*& cached, const char* shaderName)
{
    // The cached pointer is returned unchecked, so ForgetCubeMaterials has to be called when the
    // materials are gone.
    if (cached != nullptr)
        return cached;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    cached = Quarn::Material::CreateMaterial(shader, 61);
    return cached;
}

Quarn::Material* g_CubeCopy = nullptr;
Quarn::Material* g_CubeBlur = nullptr;
Quarn::Material* g_CubeBlend = nullptr;

// Counts the mips down to one pixel: 128 gives 8, 1 gives 1 and 0 gives none.
int LevelCount(int resolution)
{
    int levels = 0;
    while ((resolution >> levels) >= 1)
        ++levels;
    return levels;
}

// Draws the faces of the mask into one level with the material's pass 0,
// lowering z after every face.
void DrawLevelFaces(Quarn::Material& material, RenderTexture* destination, int level, int faces, float& z)
{
    // z is a reference and carries on from one level to the next, so no two faces of a convolution
    // share a depth.
    for (int face = 0; face < 6; ++face)
    {
        if ((faces >> face & 1) == 0)
            continue;
        material.SetPass(0, GetGlobalShaderProperties(), 0);
        DrawCubeFace(destination, level, face, z);
        z -= kDepthStep;
    }
}

// Device matrices and the frame, restored at the end of a convolution or
// blend.
class CubeDrawScope
{
public:
    // DrawCubeFace loads its own matrices, so those of the surrounding rendering are saved here. A
    // frame is begun only when none is open, and the destructor ends only one begun here.
    CubeDrawScope() : m_Device(GetGfxDevice())
    {
        m_World = m_Device.GetWorldMatrix();
        m_View = m_Device.GetViewMatrix();
        m_Projection = m_Device.GetProjectionMatrix();
        m_BeganFrame = !m_Device.IsInsideFrame();
        if (m_BeganFrame)
            m_Device.BeginFrame();
    }
    ~CubeDrawScope()
    {
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetProjectionMatrix(m_Projection);
        if (m_BeganFrame)
            m_Device.EndFrame();
    }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
    bool m_BeganFrame;
};
} // namespace

// Drops the pointers without destroying the materials; the next draw looks the shaders up and
// makes new ones.
void ForgetCubeMaterials()
{
    g_CubeCopy = g_CubeBlur = g_CubeBlend = nullptr;
}

// Tells which level of the blurred chain a final level reads, usually between two levels. It works
// like log2(u) - 1, but with straight lines between powers of two. For resolution 128, last level
// 7 and level 3: r = 0.4286, u = 0.2806 * 256 = 71.8, k = 6, and 5 + 7.8 / 64 gives about 5.12.
// One-pixel levels take the fixed value 7.
float GetRemapSourceLevel(int resolution, int lastLevel, int level)
{
    if ((resolution >> level) < 2)
        return 7.0f;
    const float r = float(level) / float(std::max(lastLevel, 1));
    const float u = std::pow(r, 1.5f) * 2.0f * float(resolution);
    int k = 0;
    while (k < 8 && float(1 << (k + 1)) <= u)
        ++k;
    const float power = float(1 << k);
    return float(k - 1) + (u - power) / power;
}

// Draws a full-screen quad whose texture coordinates are cube directions. It leaves the face
// active and the matrices changed, so callers wrap it in a CubeDrawScope and reset the active
// target afterwards.
void DrawCubeFace(RenderTexture* destination, int level, int face, float z)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(destination, level, face);
    // A tiled GPU would otherwise load the face's old contents first.
    if (GetGraphicsCaps().isTileBasedGPU)
        device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
    LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The table lists the corners the other way round from the quad. On face 0 the vertex (0, 0)
    // gets direction (1, 1, 1) and (0, 1) gets corner 3, (1, -1, 1), so the direction's y falls as
    // the quad's y rises.
    const int directions[4] = {0, 3, 2, 1};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        const float* d = kCubeFaceCorners[face][directions[i]];
        device.ImmediateTexCoordAll(d[0], d[1], d[2]);
        device.ImmediateVertex(corners[i][0], corners[i][1], z);
    }
    device.ImmediateEnd();
}

// Blurs levels firstLevel to lastLevel, each from the one before, alternating between the two
// textures. A non-final call copies b's levels back to a; a final one that reached one pixel
// gathers the chain in b and remaps it into a. Returns true when a is complete.
bool ConvolveCubeMips(RenderTexture* a, RenderTexture* b, int faces, int firstLevel, unsigned lastLevel, bool final)
{
    Quarn::Material* copy = GetHiddenMaterial(g_CubeCopy, "Hidden/CubeCopy");
    Quarn::Material* blur = GetHiddenMaterial(g_CubeBlur, "Hidden/CubeBlur");
    // Without either shader nothing is drawn and the cube is not complete.
    if (copy == nullptr || blur == nullptr || a == nullptr || b == nullptr || !IsGfxDevice())
        return false;
    static const FastPropertyName mainTex = Name("_MainTex"), texel = Name("_Texel"), level = Name("_Level"),
                                  scale = Name("_Scale"), radius = Name("_Radius");
    a->SetFilterMode(0);
    b->SetFilterMode(0);
    bool complete = false;
    {
        CubeDrawScope scope;
        const int resolution = a->GetDataWidth();
        const int levels = LevelCount(resolution);
        const int last = levels - 1;
        const int first = std::max(firstLevel, 1);
        // Comparing as unsigned turns the -1 of ConvolveRemaining into a huge value, which gives
        // way to the last level.
        const int upTo = int(std::min<unsigned>(lastLevel, unsigned(last)));
        float z = 1.0f - kDepthStep;
        for (int i = first; i <= upTo; ++i)
        {
            // The size of one texel in the level being written: 1 / 16 for level 3 of a 128 cube.
            blur->SetFloat(texel, 1.0f / float(resolution >> i));
            blur->SetFloat(scale, 1.0f);
            blur->SetFloat(radius, 3.0f);
            blur->SetFloat(level, float(i - 1));
            // Odd levels go from a to b and even ones from b to a, so no pass reads the texture it
            // writes: a0 to b1, b1 to a2, a2 to b3.
            const bool odd = (i & 1) != 0;
            blur->SetTexture(mainTex, odd ? a : b);
            DrawLevelFaces(*blur, odd ? b : a, i, faces, z);
        }
        const bool lastIsOnePixel = upTo >= first && (resolution >> upTo) == 1;
        if (final && lastIsOnePixel)
        {
            // B takes the whole blurred chain, then A the remapped levels.
            copy->SetTexture(mainTex, a);
            for (int j = 0; j <= last; ++j)
            {
                // b already holds the odd levels blurred in this call, and a does not. Starting at
                // level 2, level 1 is copied, since the first step left it in a as well.
                if (j >= first && (j & 1) != 0)
                    continue;
                copy->SetFloat(level, float(j));
                DrawLevelFaces(*copy, b, j, faces, z);
            }
            // The remapped source levels are fractional, unlike the whole levels read with mode 0
            // so far.
            b->SetFilterMode(2);
            copy->SetTexture(mainTex, b);
            // Starts at 1, so level 0 keeps the sharp capture.
            for (int o = 1; o <= last; ++o)
            {
                copy->SetFloat(level, GetRemapSourceLevel(resolution, last, o));
                DrawLevelFaces(*copy, a, o, faces, z);
            }
            // Face 5 is drawn last, so a call made for fewer faces counts as complete only if it
            // includes that one.
            complete = (faces >> 5 & 1) != 0;
        }
        else if (!final && a != b && resolution >= 2)
        {
            copy->SetTexture(mainTex, b);
            int copied = -1;
            // Brings the odd levels, written only to b, back into a, which already holds the even
            // ones.
            for (int i = first; i <= upTo; ++i)
            {
                if ((i & 1) == 0)
                    continue;
                copy->SetFloat(level, float(i));
                DrawLevelFaces(*copy, a, i, faces, z);
                copied = i;
            }
            // Needs the one-pixel level among those copied: the first step on a 128 cube ends at
            // level 1, 64 pixels wide, and so returns false.
            complete = copied >= 0 && (resolution >> copied) == 1 && (faces >> 5 & 1) != 0;
        }
        // Releases the last face as render target while the scope still holds the frame open.
        RenderTexture::SetActive(nullptr);
    }
    if (complete)
        a->SetFilterMode(2);
    return complete;
}

// Draws every face and level of the destination from the same level of both sources, and returns
// true only if it drew. FinishProbeRender relies on that to mark its texture valid.
bool CubeBlend(Texture* a, Texture* b, RenderTexture* destination, float blend)
{
    Quarn::Material* material = GetHiddenMaterial(g_CubeBlend, "Hidden/CubeBlend");
    if (material == nullptr || destination == nullptr || !IsGfxDevice())
        return false;
    static const FastPropertyName texA = Name("_TexA"), texB = Name("_TexB"), value = Name("_value"),
                                  level = Name("_Level");
    material->SetTexture(texA, a);
    material->SetTexture(texB, b);
    material->SetFloat(value, std::min(std::max(blend, 0.0f), 1.0f));
    {
        CubeDrawScope scope;
        int index = 0;
        // Without mips only level 0 exists to be drawn.
        const int levels = destination->GetMipMap() ? LevelCount(destination->GetDataWidth()) : 1;
        for (; index < levels; ++index)
        {
            material->SetFloat(level, float(index));
            for (int face = 0; face < 6; ++face)
            {
                material->SetPass(0, GetGlobalShaderProperties(), 0);
                DrawCubeFace(destination, index, face, 1.0f - kDepthStep);
            }
        }
        RenderTexture::SetActive(nullptr);
    }
    return true;
}
