/*
 * Holds the active scene's lightmaps and answers queries for their texture IDs, decode values and
 * light probes. Two lists run in parallel: m_Lightmaps keeps the texture references, and
 * RebuildLightmapEntries resolves them into m_LightmapEntries, which GetLightmapEntry reads. Probe
 * queries pass through to the LightProbes object while the reference resolves. After an additive
 * load, OnSceneObjectsLoaded merges the loaded settings' lightmaps into the current ones, shifts
 * the loaded renderers' indices to match and destroys the loaded settings.
 */
#include "render/lighting/LightmapSettings.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/lighting/LightProbes.h"
#include "render/mesh/Renderer.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "serialize/AfterLoadQueue.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(LightmapSettings)

namespace
{
// The getters return references, so the entry for an index out of range needs static storage.
const LightmapEntry kEmptyLightmapEntry = {TextureID(0), TextureID(0)};
const DynamicLightmapEntry kEmptyDynamicEntry = {TextureID(0), TextureID(0), TextureID(0)};

void RegisterSceneLoadHook(void*)
{
    GlobalCallbacks::Get().afterAwakeLoadedObjects.Register(&LightmapSettings::OnSceneObjectsLoaded);
}
void UnregisterSceneLoadHook(void*)
{
    GlobalCallbacks::Get().afterAwakeLoadedObjects.Unregister(&LightmapSettings::OnSceneObjectsLoaded);
}
InitializeAndCleanupRegistration s_SceneLoadHook(&RegisterSceneLoadHook, &UnregisterSceneLoadHook);
} // namespace

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerPtrFromTable(kLightmapSettingsSlot));
}

// The result points into the settings object and dies with it; an additive load can destroy
// settings or put others in the slot.
GISettings* GetGISettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->m_GISettings : nullptr;
}

// A lightmap slot whose texture is missing reads as black, unlike an index past the list, which
// gets texture ID 0.
TextureID GetTextureIDOrBlack(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureID() : BuiltinTextures::GetBlackTextureID();
}

// ResetToDefaults repeats these two values; change them together.
LightmapSettings::LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_LightmapsMode(1), m_RuntimeCPUUsage(25)
{
}

void LightmapSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

void LightmapSettings::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    RebuildLightmapEntries();
}

// Keeps one entry per lightmap in the same order, so one index serves both lists. Run it after
// every change to m_Lightmaps, or lookups return stale texture IDs.
void LightmapSettings::RebuildLightmapEntries()
{
    m_LightmapEntries.clear();
    m_LightmapEntries.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
        m_LightmapEntries.push_back({GetTextureIDOrBlack(data.m_Lightmap.DereferenceChecked()),
                                     GetTextureIDOrBlack(data.m_IndirectLightmap.DereferenceChecked())});
}

// The index is unsigned, so a negative value passed in becomes huge and gets the empty entry too.
// The reference lasts until the entries are rebuilt.
const LightmapEntry& LightmapSettings::GetLightmapEntry(uint32_t index) const
{
    return index < m_LightmapEntries.size() ? m_LightmapEntries[index] : kEmptyLightmapEntry;
}

const DynamicLightmapEntry& LightmapSettings::GetDynamicLightmapEntry(uint32_t index) const
{
    return index < m_DynamicEntries.size() ? m_DynamicEntries[index] : kEmptyDynamicEntry;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    // The probes are made in code and never stored, so only the instance-ID
    // map can hold them: the reference resolves to them while they live, to
    // nothing for any other object it may name, and never has a file load
    // the object it names (the render loops ask for each object they draw).
    return LightProbes::AsLightProbes(FindObjectInInstanceIDMap(m_LightProbes.GetInstanceID()));
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

// Probes can have positions but no cells; they then pass HasLightProbes and still give zero SH
// when interpolated.
bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->m_Tetrahedra.empty();
}

void LightmapSettings::GetInterpolatedProbeSH(const Vector3f& position, int& hint, SphericalHarmonicsL2& sh) const
{
    float weights[4];
    // Starts at 0 because the walk writes it only in outer cells. The weights need no start value,
    // since GetInterpolatedSH fills them on each of its paths.
    float extrusion = 0.0f;
    if (const LightProbes* probes = GetLightProbes())
        probes->GetInterpolatedSH(position, hint, weights, extrusion, sh, m_GISettings.m_IndirectOutputScale);
    else
        sh.SetZero();
}

// False means there is no probes object; a probe index out of range still answers true, with zero
// SH.
bool LightmapSettings::GetProbeSH(int probe, SphericalHarmonicsL2& sh) const
{
    if (const LightProbes* probes = GetLightProbes())
        return probes->GetProbeSH(probe, sh, m_GISettings.m_IndirectOutputScale);
    sh.SetZero();
    return false;
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap's format and colour space stand for the whole list, so lightmaps of mixed
    // formats would share one set of decode values.
    const Texture2D* texture = m_Lightmaps.empty() ? nullptr : m_Lightmaps[0].m_Lightmap.DereferenceChecked();
    if (texture == nullptr)
        return GetTextureDecodeValues(0, false, 1.0f);
    const bool srgb = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    return GetTextureDecodeValues(texture->GetLightmapFormat(), srgb, 1.0f);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues() const
{
    return Vector4f(5.0f, GetActiveColorSpace() == 1 ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

// Replaces the former entries with a copy, so the caller's array may go away afterwards; a null
// array or a count of 0 or less clears them.
void LightmapSettings::SetDynamicLightmaps(const DynamicLightmapEntry* entries, int count)
{
    if (entries == nullptr || count <= 0)
        m_DynamicEntries.clear();
    else
        m_DynamicEntries.assign(entries, entries + count);
}

// Appends what fits and drops the rest from the end: five lightmaps with three free slots give k =
// 3, and the last two are left out with an error. The argument must not be m_Lightmaps itself,
// because a vector cannot insert a range of its own elements.
void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int n = int(lightmaps.size());
    const int a = int(m_Lightmaps.size());
    int k = n;
    if (n + a >= kMaxLightmaps + 1)
    {
        k = std::max(kMaxLightmaps - a, 0);
        ReportError(1, __LINE__,
                    "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i "
                    "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                    n, int(kMaxLightmaps), k);
    }
    if (k < 1)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + k);
    RebuildLightmapEntries();
}

void LightmapSettings::OnSceneObjectsLoaded(const void*, void* afterLoadQueue, int loadMode)
{
    // Additive loads only (mode 5 never comes; accepting it is harmless).
    if ((loadMode != 1 && loadMode != 5) || afterLoadQueue == nullptr)
        return;
    const AfterLoadQueue& queue = *static_cast<const AfterLoadQueue*>(afterLoadQueue);
    LightmapSettings* loaded = nullptr;
    for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount && loaded == nullptr; ++bucket)
        for (const AfterLoadQueue::Entry& entry : queue.GetBucket(bucket))
        {
            // The entry's class tells which entries can be lightmap settings:
            // only those are looked up (a scene's other objects need no look-up).
            if (!::IsDerivedFromClassID(entry.classID, ClassID::LightmapSettings))
                continue;
            // The queue holds IDs, not pointers, so the object may no longer resolve and is
            // checked again before the cast.
            Object* object = FindObjectInInstanceIDMap(entry.instanceID);
            if (object != nullptr && object->IsDerivedFromClassID(ClassID::LightmapSettings))
            {
                loaded = static_cast<LightmapSettings*>(object);
                break;
            }
        }
    if (loaded == nullptr)
        return;
    LightmapSettings* current = GetLightmapSettingsPtr();
    // These settings are already in use; going on would append their lightmaps to themselves and
    // then destroy them.
    if (current == loaded)
        return;
    // Without current settings the loaded ones stay current, so their
    // renderers keep their lightmaps.
    if (current == nullptr)
    {
        SetManagerInTable(kLightmapSettingsSlot, loaded);
        return;
    }
    if (!loaded->m_Lightmaps.empty())
    {
        // Must be read before AppendLightmaps lengthens the list. With 4 current lightmaps, a
        // loaded renderer's index 1 becomes 5, where the loaded scene's second lightmap will sit.
        const int offset = int(current->m_Lightmaps.size());
        if (offset != 0)
        {
            // Walks just the queue of loaded objects, so renderers that were there before keep
            // their indices, which still fit because new lightmaps go at the end.
            for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
                for (const AfterLoadQueue::Entry& entry : queue.GetBucket(bucket))
                {
                    Object* object = FindObjectInInstanceIDMap(entry.instanceID);
                    if (object == nullptr || !object->IsDerivedFromClassID(ClassID::Renderer))
                        continue;
                    Renderer* renderer = static_cast<Renderer*>(object);
                    for (int which = 0; which < 2; ++which)
                    {
                        const int index = renderer->GetLightmapIndexRaw(which);
                        // Values from 0xFFFE up stay as they are; adding the offset would turn
                        // them into different values.
                        if (index <= 0xFFFD)
                            renderer->SetLightmapIndex(index + offset, which);
                    }
                }
        }
        // If the limit cuts the list short, shifted indices can lie past its end, and
        // GetLightmapEntry answers those with the empty entry.
        current->AppendLightmaps(loaded->m_Lightmaps);
    }
    // Reached with or without lightmaps to merge, so the current settings stay the ones in the
    // slot. Nothing but the lightmaps is carried over.
    DestroyObjectWithChecks(loaded, false);
}
