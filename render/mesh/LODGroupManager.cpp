/*
 * Decides for each camera which LODs of every group record are shown and how far a cross-fade has
 * got. CalculateLODMasks finds or creates the camera's data, matches it to the record count and
 * runs Evaluate unless the last run was just before. Evaluate measures each record and lets
 * SelectLOD or PastLastLOD choose the mask and fade. The previous results stay with the camera,
 * because animated fades continue from them. ComputeCrossFade finally turns a record's result into
 * the fade of one renderer.
 */
#include "render/mesh/LODGroupManager.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "core/utility/InitializeAndCleanup.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
LazyStaticObject<LODGroupManager> s_Manager(kMemRenderer, "Renderer", "LODGroupManager", kLazyCreateAtInitialize);

// Fade codes are special bit patterns kept in float fields, so they are compared as integers; a
// float comparison could treat different patterns as equal or a NaN as unequal to itself.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool IsAnimatedFade(float fade)
{
    const uint32_t bits = FloatBits(fade);
    return bits == kFadeAnimatedToFiner || bits == kFadeAnimatedBoth;
}

// An index outside 0 to 31 gives no bit, where a plain shift would be undefined.
uint32_t Bit(int index) { return index >= 0 && index < 32 ? 1u << index : 0u; }

// One record's result: the mask (previous on entry) and the fade value.
struct Selection
{
    uint32_t mask;
    float fade;
};

// The group is past its last LOD; with an animated last LOD the last one
// fades out first.
Selection PastLastLOD(const LODGroupRecord& record, uint32_t previous, float fade, float step)
{
    // The bit above the last LOD marks the group as past its end. With three LODs, an animated
    // exit goes from mask 4 to 12 with fade 1, counts down by step, and ends at mask 8 with fade
    // 0.
    const uint32_t pastLast = Bit(record.lodCount);
    if (record.lodCount > 0)
    {
        const uint32_t last = Bit(record.lodCount - 1);
        // The fade starts only if the last LOD alone was showing; a group arriving from any other
        // LOD goes straight to the past-the-end mask.
        if (IsAnimatedFade(record.m_LODFades[record.lodCount - 1]) && step > 0.0f && previous == last)
            return {last | pastLast, 1.0f};
        if (previous == (last | pastLast))
        {
            fade -= step;
            return fade <= 0.0f ? Selection{pastLast, 0.0f} : Selection{previous, fade};
        }
    }
    return {pastLast, 0.0f};
}

// The animated cross-fade of selected LOD i; false when it does not apply.
bool AnimatedStep(int lod, uint32_t code, uint32_t previous, float fade, float step, Selection& out)
{
    // Without a positive step no animation can advance, and the caller shows the LOD alone.
    if (step <= 0.0f)
        return false;
    const uint32_t bit = Bit(lod);
    // Fade is the share of the finer LOD, the lower bit. Moving from LOD 0 to LOD 1 therefore goes
    // from mask 1 to 3 and counts down from 1, ending at mask 2.
    if (code == kFadeAnimatedBoth && lod > 0)
    {
        const uint32_t finer = Bit(lod - 1);
        if (previous == finer)
        {
            out = {finer | bit, 1.0f};
            return true;
        }
        if (previous == (finer | bit))
        {
            fade -= step;
            out = fade <= 0.0f ? Selection{bit, 0.0f} : Selection{previous, fade};
            return true;
        }
    }
    // Returning from the coarser LOD counts up from 0 instead. If the camera turns back midway,
    // the same pair of bits is found here and the fade runs on from its current value.
    const uint32_t coarser = Bit(lod + 1);
    if (previous == coarser)
    {
        out = {bit | coarser, 0.0f};
        return true;
    }
    if (previous == (bit | coarser))
    {
        fade += step;
        out = fade >= 1.0f ? Selection{bit, 0.0f} : Selection{previous, fade};
        return true;
    }
    // Other previous masks, such as 0 on a first evaluation or an LOD further away, switch without
    // a fade.
    return false;
}

// LOD i is selected at camera value `value` (the distance term, or the
// orthographic term); start is where its range begins.
Selection SelectLOD(const LODGroupRecord& record, int lod, float value, float start, uint32_t previous, float fade,
                    float step)
{
    const uint32_t bit = Bit(lod);
    const float code = record.m_LODFades[lod];
    const uint32_t bits = FloatBits(code);
    const float distance = record.m_LODDistances[lod];
    if (code > 0.0f)
    {
        // A positive code is the width of the fade zone before the LOD's end. With distance 10 and
        // code 2, a value of 9 shows both LODs at fade 0.5, while 7 shows this one alone.
        const float d = distance - value;
        return d < code ? Selection{bit | Bit(lod + 1), d / code} : Selection{bit, 0.0f};
    }
    // The fade is the position within the LOD's range, with a single bit set: from 4 to 10, a
    // value of 7 gives 0.5. ComputeCrossFade passes it on as a negative number.
    if (bits == kFadeWholeRange)
        return {bit, (value - start) / (distance - start)};
    Selection out;
    if ((bits == kFadeAnimatedToFiner || bits == kFadeAnimatedBoth) && AnimatedStep(lod, bits, previous, fade, step, out))
        return out;
    return {bit, 0.0f};
}
} // namespace

LODGroupManager* GetLODGroupManager() { return s_Manager.Get(); }
LODGroupManager* GetLODGroupManagerUnchecked() { return s_Manager.Get(); }

LODGroupManager::LODGroupManager() : m_Records(kMemRenderer), m_CameraData(kMemRenderer), m_Now(&GetTimeSinceStartup)
{
    // Record 0 is a placeholder that Evaluate gives mask 0, so real records start at index 1 and
    // an index of 0 shows no LOD.
    m_Records.push_back(LODGroupRecord());
}

LODGroupManager::~LODGroupManager()
{
    while (!m_CameraData.empty())
        RemoveCameraDataAt(m_CameraData.size() - 1);
}

void LODGroupManager::GetCameraLODData(const Camera* camera, dynamic_array<LODGroupManager*>& providers, int flags)
{
    (void)camera;
    (void)flags;
    if (providers.empty())
        providers.resize_initialized(1, nullptr);
    providers[0] = this;
}

LODMasks LODGroupManager::CalculateLODMasks(const CameraLODParameters& parameters, const Camera* camera, float deltaTime)
{
    CameraLODData* data = nullptr;
    for (CameraLODData* candidate : m_CameraData)
        if (candidate->camera == camera)
            data = candidate;
    if (data == nullptr)
    {
        data = QuarnNew<CameraLODData>(kMemRenderer, kMemRenderer);
        data->camera = camera;
        m_CameraData.push_back(data);
    }
    // Records may have been added since the camera's data was made: every
    // record gets its entry (new ones 0) before anything is written.
    if (data->masks.size() != m_Records.size())
    {
        data->masks.resize_initialized(m_Records.size(), 0);
        data->fades.resize_initialized(m_Records.size(), 0.0f);
    }
    const double now = m_Now();
    // Calls in quick succession for one camera share a result, so that animated fades do not
    // advance twice. Parameters and deltaTime of such a repeated call go unused.
    if (!(now - data->lastEvaluation < 0.001))
    {
        data->lastEvaluation = now;
        Evaluate(*data, parameters, deltaTime);
    }
    // The result points into the camera's own arrays. It must not be kept beyond a change in the
    // record count or the removal of that camera's data.
    LODMasks result;
    result.masks = data->masks.data();
    result.fades = data->fades.data();
    result.count = int(data->masks.size());
    return result;
}

void LODGroupManager::Evaluate(CameraLODData& data, const CameraLODParameters& parameters, float deltaTime)
{
    const float h = parameters.orthographic ? parameters.orthographicSize
                                            : std::tan(parameters.fieldOfView * float(M_PI / 180.0) * 0.5f);
    // With a 90 degree field of view h is 1, and with bias 1 k is 2, so a group 5 units away has
    // the value 10. Against LOD distances 8 and 20 that selects LOD 1; bias 2 halves the value to
    // 5 and selects LOD 0.
    const float k = 2.0f * h / m_LODBias;
    // The part of a whole fade that this call covers: 0.1 of a fade time of 0.5 gives 0.2.
    const float step = deltaTime / m_FadeTime;
    const int first = std::max(m_MaximumLODLevel, 0);
    data.masks[0] = 0;
    data.fades[0] = 0.0f;
    for (size_t r = 1; r < m_Records.size(); ++r)
    {
        const LODGroupRecord& record = m_Records[r];
        const uint32_t previous = data.masks[r];
        const float fade = data.fades[r];
        const int count = std::clamp(record.lodCount, 0, int(LODGroupRecord::kMaxLODs));
        Selection result = {0, 0.0f};
        // A forced mask bypasses distance, culling and animation.
        if (record.m_ForcedLODMask != 0)
            result = {uint32_t(record.m_ForcedLODMask), 0.0f};
        else if (!parameters.orthographic)
        {
            const Vector3f offset = record.referencePoint - parameters.position;
            // Distances are compared squared, which leaves the square root to records whose LOD
            // has been found.
            const float s = Dot(offset, offset) * k * k;
            if (s > record.m_CullThresholdSq)
                result = PastLastLOD(record, previous, fade, step);
            else
            {
                int lod = first;
                while (lod < count && !(s < record.m_LODDistances[lod] * record.m_LODDistances[lod]))
                    ++lod;
                if (lod < count)
                {
                    const float start = lod == 0 ? record.m_FirstLODStart : record.m_LODDistances[lod - 1];
                    result = SelectLOD(record, lod, std::sqrt(s), start, previous, fade, step);
                }
            }
        }
        else
        {
            // In an orthographic view size does not depend on distance, so k itself is compared
            // and the group's position plays no part.
            int lod = first;
            while (lod < count && !(k < record.m_LODDistances[lod]))
                ++lod;
            if (lod < count)
            {
                const float start = lod == 0 ? 0.0f : record.m_LODDistances[lod - 1];
                result = SelectLOD(record, lod, k, start, previous, fade, step);
            }
            else
                result = PastLastLOD(record, previous, fade, step);
        }
        data.masks[r] = uint8_t(result.mask);
        data.fades[r] = result.fade;
    }
}

void LODGroupManager::RemoveCameraDataAt(size_t index)
{
    // The last entry fills the gap, so order is not kept. Callers walk from the end downwards,
    // which means that the entry moved in has already been checked.
    QuarnDelete(m_CameraData[index], kMemRenderer);
    m_CameraData[index] = m_CameraData.back();
    m_CameraData.pop_back();
}

void LODGroupManager::GarbageCollectCameraLODData()
{
    const double now = m_Now();
    // Data unused for longer than a whole fade is dropped. Should the camera return, it starts
    // again from masks of 0.
    for (size_t i = m_CameraData.size(); i-- > 0;)
        if (now - m_CameraData[i]->lastEvaluation > m_FadeTime)
            RemoveCameraDataAt(i);
}

// Data is matched by address, so a later camera at the same address would otherwise inherit these
// masks and fades.
void LODGroupManager::RemoveCamera(const Camera* camera)
{
    for (size_t i = m_CameraData.size(); i-- > 0;)
        if (m_CameraData[i]->camera == camera)
            RemoveCameraDataAt(i);
}

float LODGroup::ComputeCrossFade(int recordIndex, uint32_t rendererMask, const uint8_t* masks, const float* fades)
{
    if (rendererMask == 0)
        return 0.0f;
    const uint32_t mask = masks[recordIndex];
    float fade = fades[recordIndex];
    // One LOD alone: a whole-range position of 0.3 is returned as -0.3, and the sign tells it
    // apart from a cross-fade.
    if (std::popcount(mask) == 1)
        return fade < 0.0f ? 0.0f : -fade;
    // A renderer that belongs to both LODs stays solid during the fade; a mask of 0 also ends
    // here.
    if ((rendererMask & mask) == mask)
        return 0.0f;
    // Isolates the lowest set bit, the finer LOD. For mask 6 and fade 0.3, a renderer of LOD 1
    // gets 0.3 and one of LOD 2 gets 0.7.
    const uint32_t lower = mask & (~mask + 1);
    if ((rendererMask & lower) == 0)
        fade = 1.0f - fade;
    // The result stays off 0, which means no fade, and off 0.5 and 1 too: 0 becomes 0.0001, 0.5
    // becomes 0.4999 and 1 becomes 0.9999.
    return fade <= 0.5f ? std::clamp(fade, 0.0001f, 0.4999f) : std::clamp(fade, 0.5001f, 0.9999f);
}
