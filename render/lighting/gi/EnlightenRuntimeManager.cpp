/*
 * Keeps the realtime lighting kit in step with the scene by comparing what the kit holds with what
 * is wanted and queueing the difference. Update drives this: it makes or rebuilds the update
 * manager, repairs systems, probe sets and cube maps, sends albedo, runs the kit, then uploads or
 * frees atlas textures. LoadSceneGIData swaps the data when a scene needs other data. The
 * m_Current sets mirror the kit's content and m_GuidToDataHash leads from a kit guid to its data.
 * The kit writes into m_ProbeOutput and the atlas textures, so its objects must go before that
 * memory does.
 */
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/GIAlbedo.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/GIEnvironment.h"
#include "render/lighting/gi/GIInputLights.h"
#include "render/lighting/gi/GILights.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/Renderer.h"
#include "render/textures/Texture2D.h"
#include "scene/ObjectRegistry.h"
#include "scene/ClassRegistry.h"
#include "scene/PPtr.h"
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
EnlightenRuntimeManager* s_EnlightenRuntimeManager = nullptr;

void ReportGIError(const char* message)
{
    LogOutput(message, 0, "", __LINE__, LogModeError, 0, 0);
}

// The GI settings of the scene, or their defaults while there is none.
const GISettings& GetGISettingsOrDefaults()
{
    // A static, so that the returned reference stays valid after the call.
    static const GISettings s_Defaults;
    const GISettings* settings = GetGISettings();
    return settings != nullptr ? *settings : s_Defaults;
}

// The light of a light-set entry: by its instance ID from the object map,
// or, for a light made in code without a registered ID, the light of the
// light manager's list with that ID and that hash.
const Light* FindGILight(const GILightEntry& entry)
{
    // An unknown ID, or one that belongs to another class, does not end the search; it goes on in
    // the light manager's list.
    if (entry.instanceID != 0)
        if (Object* object = FindObjectInInstanceIDMap(entry.instanceID))
            if (object->GetClassID() == Light::kClassID)
                return static_cast<const Light*>(object);
    if (LightManager* lights = GetLightManager())
    {
        List<Light>& all = lights->GetAllLights();
        for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
        {
            const Light* light = node->GetOwner();
            // The ID is compared first, so the hash is computed just for lights that share it. The
            // hash then tells apart several lights that all have the ID 0.
            if (light != nullptr && light->GetInstanceID() == entry.instanceID && ComputeLightHash(*light) == entry.hash)
                return light;
        }
    }
    return nullptr;
}

// The guid of the environment in the kit: this one from construction on, the next one once Clear
// has run. Systems, probe sets and cube maps are given the current m_EnvironmentGuid when they are
// added, so OnEnvironmentChanged has to send its data under the same guid.
const Hash128 kConstructedEnvironmentGuid(0, 8);
const Hash128 kClearedEnvironmentGuid(~0ull, ~0ull);
} // namespace

// Start values for m_WorkerProperties, used by the constructor and again by Clear.
// SetWorkerProperties later replaces the bounce scale, output scale and coherence threshold with
// those of the GI settings and the change threshold with 0.2.
Enlighten::UpdateManagerWorkerProperties EnlightenRuntimeManager::GetDefaultWorkerProperties()
{
    Enlighten::UpdateManagerWorkerProperties properties;
    properties.m_UpdateMode = 1;
    properties.m_IndirectOutputScale = 1.0f;
    properties.m_BounceScale = 0.9f;
    properties.m_DirectionalityBias = 0.75f;
    properties.m_TemporalCoherenceThreshold = 1.0f;
    properties.m_ChangeThreshold = 0.0625f;
    properties.m_ProbeOutputScale = 1.0f;
    properties.m_FreezeOutputs = 0;
    properties.m_Reserved0 = 0;
    properties.m_UpdateSystems = 1;
    properties.m_UpdateProbeSets = 1;
    properties.m_UpdateCubeMaps = 1;
    properties.m_Reserved1 = 0;
    return properties;
}

EnlightenRuntimeManager::EnlightenRuntimeManager(int processorCount)
    : m_AlbedoRequests(kMemGI)
    , m_PendingAlbedoUploads(kMemGI)
    , m_WorkerCount(1)
    , m_UpdateManager(nullptr)
    , m_WorkerProperties(GetDefaultWorkerProperties())
    , m_ProbeOutput(kMemGI)
    , m_ProbeOutputHolder(0)
    , m_CurrentSystems(kMemGI)
    , m_CurrentProbeSets(kMemGI)
    , m_CurrentCubeMaps(kMemGI)
    , m_EnvironmentResolution(8)
    , m_EnvironmentBuffer(nullptr)
    , m_EnvironmentBufferSize(0)
    , m_EnvironmentGuid(kConstructedEnvironmentGuid)
    , m_ProcessorCount(processorCount)
{
    // Registers last, when all members are set, because the scene manager can call this object
    // from here on.
    if (GISceneManager* manager = GetGISceneManager())
        manager->AddClient(this);
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (GISceneManager* manager = GetGISceneManager())
        manager->RemoveClient(this);
    // The manager goes first: its systems hold references on the atlas records, and its probe sets
    // hold addresses in m_ProbeOutput. ReleaseAllAtlasTextures at the end would keep any record
    // that is still referenced.
    ReleaseUpdateManager();
    FreeEnvironmentBuffer();
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        if (settings->HasLightProbes())
            settings->GetLightProbes()->SetRealtimeCoefficients(nullptr, 0);
    // Needs m_ProbeOutput to be still alive, because it compares addresses. It covers a holder
    // that is not the light probes object of the current settings.
    TakeBackProbeOutput();
    ReleaseAllAtlasTextures();
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    // Queued commands run first, then the objects that the manager still holds are freed, and the
    // manager itself goes last.
    m_UpdateManager->FlushCommands();
    m_UpdateManager->ReleaseHeldObjects();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

void EnlightenRuntimeManager::FreeEnvironmentBuffer()
{
    QUARN_FREE(kMemGI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    // Reset with the pointer, so the next capture allocates a new buffer.
    m_EnvironmentBufferSize = 0;
}

// The four stages are switched on or off together; there is no partial set.
int EnlightenRuntimeManager::GetUpdateFlags() const
{
    return GetGISettingsOrDefaults().m_EnableRealtimeLightmaps
               ? kGIUpdateLights | kGIUpdateEnvironment | kGIUpdatePreUpdate | kGIUpdateUpdate
               : 0;
}

int EnlightenRuntimeManager::GetLightmappingModeMask() const
{
    // Without baked lightmaps the mask is 7 whatever the realtime setting says. With baked
    // lightmaps it is 4 when realtime is on and 0 when it is off.
    const GISettings& settings = GetGISettingsOrDefaults();
    if (!settings.m_EnableBakedLightmaps)
        return 7;
    return settings.m_EnableRealtimeLightmaps ? 4 : 0;
}

Hash128 EnlightenRuntimeManager::ComputeEnvironmentHash()
{
    // With baked lightmaps off the environment is hashed in any mode. With them on it takes
    // realtime lightmaps and lighting mode 0 together. Otherwise the zero hash is returned, which
    // OnEnvironmentChanged reads as having no environment.
    const GISettings& settings = GetGISettingsOrDefaults();
    if ((settings.m_EnvironmentLightingMode == 0 && settings.m_EnableRealtimeLightmaps) ||
        !settings.m_EnableBakedLightmaps)
        return ComputeRenderSettingsEnvironmentHash();
    return Hash128();
}

// Creates the manager on demand and can return null when that fails. Creation also empties the
// containers, so entries read before this call may be gone after it.
HLRTManager* EnlightenRuntimeManager::EnsureUpdateManager()
{
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    return m_UpdateManager;
}

bool EnlightenRuntimeManager::CreateUpdateManager()
{
    ReleaseUpdateManager();
    // The old manager has just freed its systems, so the pointers in m_Systems are dropped before
    // anything can read them. The repair methods then see an empty kit and add the wanted data
    // again.
    ResetContainers();
    // The new manager holds nothing: lights and environment go out again.
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
    m_FailedEnvironmentHash = Hash128();
    const int threads = ComputeEnlightenThreadCount(m_ProcessorCount, GetEnlightenRuntimeCPUUsage());
    // The manager is given the address of a member, so it has to be released before this object's
    // members are destroyed.
    m_UpdateManager = CreateHLRTManagerWithThreads(threads, &m_TextureAllocator);
    m_WorkerCount = threads;
    if (m_UpdateManager == nullptr)
        return false;
    // Forced, because a new manager knows none of the properties that m_WorkerProperties may
    // record as sent. The pointer is set by now, so EnsureUpdateManager inside does not come back
    // here.
    return SetWorkerProperties(true);
}

bool EnlightenRuntimeManager::SetWorkerProperties(bool force)
{
    const GISettings& settings = GetGISettingsOrDefaults();
    const float bounce = settings.m_BounceScale;
    const float scale = settings.m_IndirectOutputScale;
    const float threshold = settings.m_TemporalCoherenceThreshold;
    // An exact comparison of floats works here, as the stored values are plain copies of the
    // settings made by the last successful send.
    if (!force && bounce == m_WorkerProperties.m_BounceScale && scale == m_WorkerProperties.m_IndirectOutputScale &&
        threshold == m_WorkerProperties.m_TemporalCoherenceThreshold)
        return true;
    // Starts from the stored set, so fields that are not assigned below keep their values.
    Enlighten::UpdateManagerWorkerProperties properties = m_WorkerProperties;
    properties.m_ChangeThreshold = 0.2f;
    properties.m_IndirectOutputScale = scale;
    properties.m_BounceScale = bounce;
    properties.m_TemporalCoherenceThreshold = threshold;
    properties.m_FreezeOutputs = 0;
    properties.m_Reserved1 = 0;
    HLRTManager* manager = EnsureUpdateManager();
    if (manager == nullptr || !manager->SetWorkerProperties(properties))
        return false;
    // Stored after the kit has accepted the values. After a refusal the comparison above still
    // finds the difference, and the next Update tries again.
    m_WorkerProperties = properties;
    manager->EnqueueSetUpdateCounter(-1);
    return true;
}

// Forgets what the kit holds without telling the kit, so the kit's objects have to be removed, or
// the manager released, before this runs.
void EnlightenRuntimeManager::ResetContainers()
{
    m_GuidToDataHash.clear();
    m_Systems.clear();
    m_CurrentSystems.Clear();
    m_CurrentProbeSets.Clear();
    m_CurrentCubeMaps.Clear();
}

// Sends the removals before the additions, so a light whose hash changed leaves under its old hash
// before it comes back under the new one. The kit knows a light by its hash alone.
void EnlightenRuntimeManager::ApplyLightChanges(GILightSetDiff& difference)
{
    HLRTManager* manager = EnsureUpdateManager();
    bool sent = false;
    for (const GILightEntry& entry : difference.toRemove)
    {
        if (manager != nullptr)
        {
            manager->EnqueueRemoveLight(ToGeoGuid(entry.hash));
            sent = true;
        }
        // Done even without a manager: the light set follows the scene, and CreateUpdateManager
        // clears it for a new kit.
        m_LightSet.EraseKey(entry.hash);
    }
    for (const GILightEntry& entry : difference.toAdd)
    {
        // Added before the light is looked up, so an entry whose light is missing or cannot be
        // converted stays in the set although nothing is sent for it.
        m_LightSet.Add(entry);
        const Light* light = FindGILight(entry);
        if (light == nullptr || manager == nullptr)
            continue;
        Enlighten::InputLight record{};
        record.m_Type = -1;
        record.m_Enabled = 1;
        if (!ConvertToInputLight(*light, record))
            continue;
        manager->EnqueueUpdateLight(ToGeoGuid(entry.hash), record, 1, 0, 0, 1);
        sent = true;
    }
    // Sent once after the whole batch, and not at all when no light command was queued.
    if (sent)
        manager->EnqueueSetUpdateCounter(-1);
}

// Brings the kit's environment to the given hash, where the zero hash means none. A capture can
// succeed, be unavailable or fail; the first two record the hash as handled, while a failure
// leaves the zero hash so that the same hash still counts as new.
void EnlightenRuntimeManager::OnEnvironmentChanged(const Hash128& hash)
{
    HLRTManager* manager = EnsureUpdateManager();
    const Geo::GeoGuid environment = ToGeoGuid(m_EnvironmentGuid);
    if (hash != Hash128())
    {
        // For the resolution of 8 this is 8 * 8 * 96 = 6144 bytes.
        const int size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        // The null test matters on its own: after a failed allocation the recorded size is still
        // that of the buffer freed before.
        if (size != m_EnvironmentBufferSize || m_EnvironmentBuffer == nullptr)
        {
            QUARN_FREE(kMemGI, m_EnvironmentBuffer);
            m_EnvironmentBuffer = static_cast<float*>(
                AllocateWithLabel(size_t(size), 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
            if (m_EnvironmentBuffer != nullptr)
                m_EnvironmentBufferSize = size;
        }
        const GICaptureResult result = m_EnvironmentBuffer != nullptr
                                           ? CaptureEnvironmentWithResult(m_EnvironmentResolution, m_EnvironmentBuffer)
                                           : kGICaptureFailed;
        if (result == kGICaptureDone)
        {
            if (manager != nullptr)
            {
                // The data goes in before the invalidation, so what is computed again already sees
                // the new environment.
                manager->EnqueueUpdateEnvironment(environment, m_EnvironmentResolution, m_EnvironmentBuffer);
                manager->EnqueueInvalidateAll();
                manager->EnqueueSetUpdateCounter(-1);
            }
            m_FailedEnvironmentHash = Hash128();
        }
        else
        {
            // No stale lighting: the environment leaves the kit, once per
            // failing hash.
            if (manager != nullptr && (result == kGICaptureUnavailable || hash != m_FailedEnvironmentHash))
            {
                // A failing hash that was seen before queues nothing here, so a capture that fails
                // repeatedly does not invalidate the whole kit each time.
                manager->EnqueueRemoveEnvironment(environment);
                manager->EnqueueInvalidateAll();
                manager->EnqueueSetUpdateCounter(-1);
            }
            if (result == kGICaptureFailed)
            {
                // A lost device or a missing render texture passes: the
                // capture is tried again next frame. The kit now has no
                // environment, which the zero hash stands for.
                m_FailedEnvironmentHash = hash;
                m_EnvironmentHash = Hash128();
                return;
            }
        }
    }
    else
    {
        if (manager != nullptr)
        {
            manager->EnqueueRemoveEnvironment(environment);
            manager->EnqueueInvalidateAll();
        }
        m_FailedEnvironmentHash = Hash128();
    }
    // Reached after a success, after a removal and when the capture is unavailable. In the last
    // case the kit has no environment although a non-zero hash is recorded.
    m_EnvironmentHash = hash;
}

// The order matters: repairs put the wanted objects into the kit, albedo is rendered for them and
// queued, the kit runs, and after that the atlas textures are uploaded. Nothing happens while no
// manager can be made.
void EnlightenRuntimeManager::Update()
{
    if (m_UpdateManager == nullptr && (!CreateUpdateManager() || m_UpdateManager == nullptr))
        return;
    const int threads = ComputeEnlightenThreadCount(m_ProcessorCount, GetEnlightenRuntimeCPUUsage());
    // A changed CPU usage setting means another thread count and so a new manager. Its creation
    // empties the containers, and the repairs below fill the new kit again in the same call.
    if (threads != m_WorkerCount && !CreateUpdateManager())
        return;
    RepairSystemState();
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        if (const LightProbes* probes = settings->GetLightProbes())
            RepairProbeSetState(probes);
    UpdateCubeMaps();
    // Objects the kit removed are freed here (their removal commands have
    // run), so removed systems give back their atlas references.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->ReleaseHeldObjects();
    // Renders into the data store and adds to m_PendingAlbedoUploads, so it has to run before the
    // upload loop. Systems added by RepairSystemState have put their guids on that list already.
    ProcessAlbedoRequests();
    if (!SetWorkerProperties(false))
        LogOutput("EnlightenRuntimeManager: Failed to set worker properties.\n", 0, "", __LINE__, LogModeError, 0, 0);
    for (const Hash128& guid : m_PendingAlbedoUploads)
        UploadSystemAlbedo(guid);
    m_PendingAlbedoUploads.clear();
    // The steps above can release and remake the manager, so the pointer is tested again before
    // use.
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->Update();
    // After the kit's update, so that outputs committed during it reach the device in this call.
    UploadDirtyAtlasTextures();
    // Runs last and frees the records whose references went back when the held objects were
    // released above.
    ReleaseIdleAtlasTextures();
}

// Empties the kit and the data store but keeps the update manager. Objects leave the kit first,
// then the data they were made from, then the atlas textures they pointed into.
void EnlightenRuntimeManager::Clear()
{
    GISceneManagerClient::Clear();
    m_AlbedoRequests.clear();
    m_PendingAlbedoUploads.clear();
    if (m_UpdateManager != nullptr)
    {
        for (const GIKitObjectEntry& entry : m_CurrentSystems)
            m_UpdateManager->EnqueueRemoveSystem(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
        for (const GIKitObjectEntry& entry : m_CurrentProbeSets)
        {
            m_UpdateManager->EnqueueRemoveProbeSet(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
            m_GuidToDataHash.erase(entry.guid);
        }
        // Systems and probe sets are gone from the kit before the cube maps are taken out, which
        // get a flush of their own.
        m_UpdateManager->FlushCommands();
        for (const GIKitCubeMapEntry& entry : m_CurrentCubeMaps)
            m_UpdateManager->EnqueueRemoveCubeMap(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
        m_UpdateManager->FlushCommands();
        // Frees the removed systems, whose destructors return their atlas references. Without this
        // step ReleaseAllAtlasTextures below would find the records still in use and keep them.
        m_UpdateManager->ReleaseHeldObjectsAndResetWorker();
    }
    // Waits until the kit has let go of its objects, since those were allocated from the cores and
    // workspaces stored here.
    m_DataStore.Clear();
    m_WorkerProperties = GetDefaultWorkerProperties();
    ReleaseAllAtlasTextures();
    m_EnvironmentResolution = 8;
    FreeEnvironmentBuffer();
    // Systems added from now on are told this guid, and the next capture is sent under it.
    m_EnvironmentGuid = kClearedEnvironmentGuid;
    m_FailedEnvironmentHash = Hash128();
    // Comes last because the loops above walk the m_Current sets to know what to remove.
    ResetContainers();
}

void EnlightenRuntimeManager::OnSceneLoaded(const std::string& scenePath)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    LoadSceneGIData(GetSceneGIFolder(scenePath), settings != nullptr ? settings->GetLightProbes() : nullptr);
}

// Compares the systems and probe sets that the scene names with those already loaded, and reloads
// everything if either set differs. In both cases the environment is marked for sending, albedo is
// rendered again and the dynamic lightmaps are published.
void EnlightenRuntimeManager::LoadSceneGIData(const std::string& folder, LightProbes* probes)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // Being sets, these can be compared with the store's contents whatever order the scene lists
    // its hashes in.
    SortedHashSet<Hash128> wanted(kMemTempAlloc);
    if (settings != nullptr)
    {
        std::vector<Hash128> hashes;
        settings->GetEnlightenSceneMapping().GetRadiositySystemHashes(hashes);
        for (const Hash128& hash : hashes)
            wanted.Add(hash);
    }
    SortedHashSet<Hash128> wantedProbeSets(kMemTempAlloc);
    if (probes != nullptr)
        for (const ProbeSetIndex& probeSet : probes->m_ProbeSets)
            wantedProbeSets.Add(probeSet.hash);

    const bool realtime = GetGISettingsOrDefaults().m_EnableRealtimeLightmaps;
    // With realtime lightmaps off nothing is loaded. Systems still in the kit are taken out by the
    // next RepairSystemState, which then wants none.
    if (!realtime || (wanted.ContentEquals(m_DataStore.LoadedSystems()) &&
                      wantedProbeSets.ContentEquals(m_DataStore.CommittedProbeSets())))
    {
        // The data stays, but the light probes object may be a new one, so it is given the
        // existing output buffer.
        if (probes != nullptr)
            HandProbeOutput(*probes);
    }
    else
    {
        Clear();
        std::vector<Hash128> systems(wanted.data(), wanted.data() + wanted.size());
        LoadSceneSystemData(folder, systems);
        // Adds the systems now instead of at the next Update, so their atlas records exist when
        // PublishDynamicLightmaps runs at the end.
        RepairSystemState();
        if (probes != nullptr)
        {
            // The offsets of the probe sets come from this map, and AddProbeSet uses them to find
            // its place in the output.
            probes->RebuildProbeSetMap();
            for (const ProbeSetIndex& probeSet : probes->m_ProbeSets)
                m_DataStore.LoadProbeSetData(folder, probeSet.hash);
            // Has to precede RepairProbeSetState, which hands the kit addresses inside
            // m_ProbeOutput. Resizing afterwards would move the buffer under the kit's probe sets.
            ResizeProbeOutput(probes->GetProbeCount());
            // RepairProbeSetState looks at committed sets alone, so without this step it would
            // find nothing to add.
            m_DataStore.CommitLoadedProbeSets();
            RepairProbeSetState(probes);
            HandProbeOutput(*probes);
        }
    }
    // The environment is captured and sent again on the next frame.
    m_EnvironmentHash = Hash128();
    m_FailedEnvironmentHash = Hash128();
    // Runs in the unchanged case too, since another scene can show other renderers with the same
    // precomputed data.
    RenderAllSystemAlbedo();
    PublishDynamicLightmaps();
}

void EnlightenRuntimeManager::LoadSceneSystemData(const std::string& folder, const std::vector<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
    {
        // Each load is called before loaded is tested, so the four pieces are all tried even when
        // one fails, and a hash is reported once however many of them are missing.
        bool loaded = m_DataStore.LoadInputWorkspace(folder, hash);
        loaded = m_DataStore.LoadVisibilityData(folder, hash) && loaded;
        loaded = m_DataStore.LoadSystemData(folder, hash) && loaded;
        loaded = m_DataStore.LoadAlbedoWorkspace(folder, hash) && loaded;
        if (!loaded)
            ReportGIError(("Failed loading system data for hash: 0x" + Hash128ToString(hash)).c_str());
    }
}

bool EnlightenRuntimeManager::RenderAllSystemAlbedo()
{
    bool success = true;
    // The guids are copied so that no iterator into m_Systems is held while rendering runs.
    std::vector<Hash128> guids;
    for (const auto& system : m_Systems)
        guids.push_back(system.first);
    // The call stands before success, so one failing system does not stop the rest.
    for (const Hash128& guid : guids)
        success = RenderSystemAlbedo(guid) && success;
    return success;
}

bool EnlightenRuntimeManager::ProcessAlbedoRequests()
{
    bool success = true;
    // A guid requested twice is rendered twice. The list is emptied below even if a render failed,
    // so a failed request is not repeated.
    for (const Hash128& guid : m_AlbedoRequests)
        success = RenderSystemAlbedo(guid) && success;
    m_AlbedoRequests.clear();
    return success;
}

// Only queues the renderer's system; the rendering happens in the next Update. Returns false for a
// renderer that the scene mapping does not know.
bool EnlightenRuntimeManager::RequestAlbedoUpdate(int rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    if (mapping.FindRendererInformation(rendererInstanceID) == nullptr)
        return false;
    // The input system hash serves as the system's guid in the kit, which is why
    // RenderSystemAlbedo can look it up in m_GuidToDataHash.
    m_AlbedoRequests.push_back(mapping.GetInputSystemHashOfRenderer(rendererInstanceID));
    return true;
}

// Writes a colour straight into the system's emission texture, without rendering, and queues the
// texture for the next Update. A later RenderSystemAlbedo of the same system overwrites it.
bool EnlightenRuntimeManager::SetEmissive(Renderer* renderer, const ColorRGBAf& color)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (renderer == nullptr || settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int instanceID = renderer->GetInstanceID();
    if (mapping.FindRendererInformation(instanceID) == nullptr)
        return false;
    const EnlightenRendererInformation* record = mapping.FindRendererInformation(instanceID);
    // The index comes from scene data, so it is checked against the list before use. A negative
    // one means that the renderer has no system.
    if (record->systemId < 0 || size_t(record->systemId) >= mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping.m_Systems[size_t(record->systemId)];
    RadiosityData* data = m_DataStore.FindSystemData(system.radiositySystemHash);
    int32_t width = 0, height = 0;
    if (data == nullptr || data->albedoWorkspace == nullptr || !data->GetAlbedoTextureSize(width, height))
        return false;
    uint8_t* emission = data->GetEmissiveTextureData();
    if (emission == nullptr)
        return false;
    // The three colour channels are converted to linear light; alpha is passed on as it is.
    const float linear[4] = {GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a};
    const float scale[4] = {97.0f, 97.0f, 97.0f, 97.0f};
    // The extra byte keeps the array from being empty when the reported workspace size is zero.
    dynamic_array<uint8_t> scratch(size_t(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->albedoWorkspace)) + 1,
                                   uint8_t(0), kMemTempAlloc);
    Geo::GeoGuid all;
    std::memset(static_cast<void*>(&all), 0xFF, sizeof all);
    if (!Enlighten::UpdateMaterialInAlbedoTextures(data->albedoWorkspace, nullptr, emission, width, height,
                                                   ToGeoGuid(record->instanceHash), all, all, scale, linear,
                                                   scratch.data()))
        return false;
    // Just queued: the change reaches the kit in UploadSystemAlbedo.
    m_PendingAlbedoUploads.push_back(system.inputSystemHash);
    return true;
}

// Needs a live manager, which the caller makes sure of. The flush runs the removal at once, so a
// system with the same guid can be added straight afterwards; the atlas references go back once
// the held object is released.
void EnlightenRuntimeManager::RemoveSystemFromKit(const Hash128& guid)
{
    m_UpdateManager->EnqueueRemoveSystem(Enlighten::RemoveInfo{ToGeoGuid(guid), 0});
    m_UpdateManager->FlushCommands();
    m_GuidToDataHash.erase(guid);
    m_Systems.erase(guid);
}

// Makes the kit's systems match the loaded data and returns the size of the difference, failures
// included. A data hash that fails is not recorded in m_CurrentSystems, so the next call tries it
// again.
int EnlightenRuntimeManager::RepairSystemState()
{
    // With realtime lightmaps off the wanted set is this empty one, so the difference consists of
    // removals alone.
    SortedHashSet<Hash128> none(kMemTempAlloc);
    SortedHashSet<Hash128>& wanted =
        GetGISettingsOrDefaults().m_EnableRealtimeLightmaps ? m_DataStore.LoadedSystems() : none;
    if (m_CurrentSystems.ContentEquals(wanted))
        return 0;
    SortedHashSetDiff<Hash128, GIKitObjectEntry> difference{dynamic_array<Hash128>(kMemTempAlloc),
                                                            dynamic_array<GIKitObjectEntry>(kMemTempAlloc)};
    m_CurrentSystems.Diff(wanted, difference);
    if (difference.toAdd.empty() && difference.toRemove.empty())
        return 0;
    if (EnsureUpdateManager() == nullptr)
        return 0;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // Stands in when there are no lightmap settings, so the loops below need no null test. It
    // contains no systems.
    static const EnlightenSceneMapping s_NoMapping;
    const EnlightenSceneMapping& mapping = settings != nullptr ? settings->GetEnlightenSceneMapping() : s_NoMapping;

    for (const GIKitObjectEntry& entry : difference.toRemove)
    {
        const auto mapped = m_GuidToDataHash.find(entry.guid);
        // The guid may meanwhile stand for newer data, so the kit's system goes only when the guid
        // still leads to the data being removed. In either case the entry leaves m_CurrentSystems.
        if (mapping.HasRadiositySystem(entry.dataHash) && mapped != m_GuidToDataHash.end() &&
            mapped->second == entry.dataHash)
            RemoveSystemFromKit(entry.guid);
        m_CurrentSystems.EraseKey(entry.dataHash);
    }

    bool success = true;
    for (const Hash128& dataHash : difference.toAdd)
    {
        RadiosityData* data = m_DataStore.FindSystemData(dataHash);
        if (data == nullptr || data->systemCore == nullptr)
        {
            ReportGIError("Error adding system: No precomputed data present.");
            success = false;
            continue;
        }
        const Hash128 guid = ToHash128(data->systemCore->GetGuid());
        if (!mapping.HasRadiositySystem(dataHash))
        {
            // Data that the scene mapping does not name is recorded without a kit system.
            // Otherwise each call would see it as missing and start over.
            m_CurrentSystems.Add(GIKitObjectEntry{dataHash, guid});
            continue;
        }
        // The precomputed data must have the resolution that the captures use, which is the 8 set
        // in the constructor and in Clear.
        if (data->systemCore->GetEnvironmentResolution() != 8)
        {
            ReportGIError("Error adding system: Environment resolution is not matching.");
            success = false;
            continue;
        }
        // New data can carry the guid of a system already in the kit, for instance after a new
        // precompute. The old system has to leave before the new one is added.
        if (m_UpdateManager->HasSystem(ToGeoGuid(guid)))
            RemoveSystemFromKit(guid);
        Enlighten::BaseSystem* system = m_UpdateManager->AllocateSystem(data->systemCore, data->inputWorkspace,
                                                                         data->visibilityData, 1);
        if (system == nullptr)
        {
            ReportGIError("Error adding system: Failed to allocate system.");
            success = false;
            continue;
        }
        if (!m_UpdateManager->EnqueueAddSystem(system))
        {
            // The kit never held it: it is released here with its atlas
            // references.
            system->Release();
            ReportGIError("Error adding system: Failed to add system to manager.");
            success = false;
            continue;
        }
        // Sent after the system has been queued, so the command finds it in the kit.
        SendSystemEnvironment(m_UpdateManager, guid, m_EnvironmentGuid);
        m_CurrentSystems.Add(GIKitObjectEntry{dataHash, guid});
        // The cast is unchecked: AllocateSystem must return an AtlasedSystem here, as the atlas
        // lookups later read its record.
        m_Systems[guid] = static_cast<AtlasedSystem*>(system);
        m_GuidToDataHash[guid] = dataHash;
        // Needs the m_GuidToDataHash entry made just above, through which the rendering finds the
        // system's textures.
        RenderSystemAlbedo(guid);
    }
    if (!success)
        ReportGIError("EnlightenRuntimeManager::RepairSystemState - Failed to update GI systems.");
    const int changes = int(difference.toAdd.size() + difference.toRemove.size());
    if (changes > 0)
        m_UpdateManager->EnqueueSetUpdateCounter(-1);
    return changes;
}

// Allocates a probe set that writes into its own stretch of m_ProbeOutput and queues it for the
// kit. A set that was allocated but not queued is released here, because the kit never took it.
bool EnlightenRuntimeManager::AddProbeSet(const LightProbes& probes, const Hash128& dataHash,
                                          const Enlighten::RadProbeSetCore& core)
{
    const int64_t offset = probes.FindProbeSetOffset(dataHash);
    const int64_t count = core.GetProbeCount();
    // The kit writes count records from the offset on: they must lie inside
    // the probe output.
    Enlighten::BaseProbeSet* probeSet = nullptr;
    // A set of no probes at the end of the output gets no address.
    if (offset >= 0 && count >= 0 && offset + count <= int64_t(m_ProbeOutput.size()))
        probeSet = m_UpdateManager->AllocateProbeSet(
            &core, nullptr, nullptr, 4,
            offset < int64_t(m_ProbeOutput.size()) ? m_ProbeOutput[size_t(offset)].coefficients : nullptr);
    if (probeSet == nullptr)
    {
        ReportGIError("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (core.GetEnvironmentResolution() != 8)
    {
        probeSet->Release();
        ReportGIError("Error adding probe set: Environment resolution is not matching.");
        return false;
    }
    if (!m_UpdateManager->EnqueueAddProbeSet(probeSet))
    {
        probeSet->Release();
        ReportGIError("Error adding probe set: Failed to add probe set to manager.");
        return false;
    }
    const Hash128 guid = ToHash128(core.GetGuid());
    SendProbeSetEnvironment(m_UpdateManager, guid, m_EnvironmentGuid);
    // Recorded once the kit has the set, so RepairProbeSetState can tell by guid and data hash
    // which set to remove.
    m_GuidToDataHash[guid] = dataHash;
    return true;
}

// Makes the kit's probe sets match the committed ones and returns the size of the difference. The
// output buffer must already have its final size, because the added sets keep addresses in it.
int EnlightenRuntimeManager::RepairProbeSetState(const LightProbes* probes)
{
    SortedHashSet<Hash128>& wanted = m_DataStore.CommittedProbeSets();
    if (m_CurrentProbeSets.ContentEquals(wanted))
        return 0;
    SortedHashSetDiff<Hash128, GIKitObjectEntry> difference{dynamic_array<Hash128>(kMemTempAlloc),
                                                            dynamic_array<GIKitObjectEntry>(kMemTempAlloc)};
    m_CurrentProbeSets.Diff(wanted, difference);
    if (difference.toAdd.empty() && difference.toRemove.empty())
        return 0;
    // Changes nothing until every wanted set has an offset. This also covers the later use of
    // *probes: an addition requires a wanted set, and with a wanted set a null pointer returns
    // here.
    for (size_t i = 0; i < wanted.size(); ++i)
        if (probes == nullptr || probes->FindProbeSetOffset(wanted.data()[i]) < 0)
            return 0;
    if (EnsureUpdateManager() == nullptr)
        return 0;

    for (const GIKitObjectEntry& entry : difference.toRemove)
    {
        const auto mapped = m_GuidToDataHash.find(entry.guid);
        // As with systems, the guid must still lead to this data, or the removal would take out a
        // newer set with the same guid.
        if (mapped != m_GuidToDataHash.end() && mapped->second == entry.dataHash)
        {
            m_UpdateManager->EnqueueRemoveProbeSet(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
            m_UpdateManager->FlushCommands();
            m_GuidToDataHash.erase(entry.guid);
        }
        m_CurrentProbeSets.EraseKey(entry.dataHash);
    }
    bool success = true;
    for (const Hash128& dataHash : difference.toAdd)
    {
        Enlighten::RadProbeSetCore** core = m_DataStore.FindProbeSetData(dataHash);
        if (core == nullptr || *core == nullptr)
        {
            ReportGIError("Error adding probeSet: No precomputed data present.");
            success = false;
            continue;
        }
        const Hash128 guid = ToHash128((*core)->GetGuid());
        // A set with this guid from other data is flushed out first, so the two do not stand in
        // the kit together.
        if (m_UpdateManager->HasProbeSet(ToGeoGuid(guid)))
        {
            m_UpdateManager->EnqueueRemoveProbeSet(Enlighten::RemoveInfo{ToGeoGuid(guid), 0});
            m_UpdateManager->FlushCommands();
        }
        // A failed set is left out of m_CurrentProbeSets, so it counts as missing at the next
        // call.
        if (AddProbeSet(*probes, dataHash, **core))
            m_CurrentProbeSets.Add(GIKitObjectEntry{dataHash, guid});
        else
            success = false;
    }
    if (!success)
        ReportGIError("EnlightenRuntimeManager::RepairProbeSetState - Failed to update light probes.");
    const int changes = int(difference.toAdd.size() + difference.toRemove.size());
    if (changes > 0)
        m_UpdateManager->EnqueueSetUpdateCounter(-1);
    return changes;
}

// Works like the other repairs but has its own key type, which pairs the data hash with an id.
void EnlightenRuntimeManager::UpdateCubeMaps()
{
    SortedHashSet<GICubeMapKey>& wanted = m_DataStore.WantedCubeMaps();
    if (m_CurrentCubeMaps.ContentEquals(wanted))
        return;
    SortedHashSetDiff<GICubeMapKey, GIKitCubeMapEntry> difference{dynamic_array<GICubeMapKey>(kMemTempAlloc),
                                                                  dynamic_array<GIKitCubeMapEntry>(kMemTempAlloc)};
    m_CurrentCubeMaps.Diff(wanted, difference);
    if ((difference.toAdd.empty() && difference.toRemove.empty()) || EnsureUpdateManager() == nullptr)
        return;
    for (const GIKitCubeMapEntry& entry : difference.toRemove)
    {
        if (m_UpdateManager->HasCubeMap(ToGeoGuid(entry.guid)))
        {
            // The removal is flushed before RemoveCubeMapData drops the data, since the cube map
            // in the kit was allocated from it.
            m_UpdateManager->EnqueueRemoveCubeMap(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
            m_UpdateManager->FlushCommands();
        }
        m_DataStore.RemoveCubeMapData(entry.dataHash);
        m_CurrentCubeMaps.EraseKey(entry.dataHash);
    }
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool success = true;
    for (const GICubeMapKey& key : difference.toAdd)
    {
        Enlighten::RadCubeMapCore** core = m_DataStore.FindCubeMapData(key.key);
        if (core == nullptr || *core == nullptr)
        {
            ReportGIError("Error adding cubeMap: No precomputed data present.");
            success = false;
            continue;
        }
        const Geo::GeoGuid kitGuid = (*core)->GetGuid();
        const Hash128 guid = ToHash128(kitGuid);
        // Compares by guid, so a cube map made from other data with the same guid is replaced,
        // with a log message instead of an error.
        if (m_UpdateManager->HasCubeMap(kitGuid))
        {
            m_UpdateManager->EnqueueRemoveCubeMap(Enlighten::RemoveInfo{kitGuid, 0});
            m_UpdateManager->FlushCommands();
            char text[64];
            Geo::GeoGuidToString(kitGuid, text, sizeof text);
            char message[160];
            std::snprintf(message, sizeof message, "EnlightenRuntimeManager: Cube map already present, removing Guid: %s\n",
                          text);
            LogOutput(message, 0, "", __LINE__, LogModeLog, 0, 0);
        }
        Enlighten::BaseCubeMap* cubeMap = m_UpdateManager->AllocateCubeMap(*core, nullptr, 1, kIdentity);
        if (cubeMap == nullptr)
        {
            ReportGIError("Error adding cube map: Failed to allocate cube map.");
            success = false;
            continue;
        }
        if ((*core)->GetEnvironmentResolution() != 8)
        {
            // The check comes after the allocation, so the new cube map has to be released before
            // the loop goes on.
            cubeMap->Release();
            ReportGIError("Error adding cube map: Environment resolution is not matching.");
            success = false;
            continue;
        }
        if (!m_UpdateManager->EnqueueAddCubeMap(cubeMap))
        {
            cubeMap->Release();
            ReportGIError("Error adding cube map: Failed to add cube map to manager.");
            success = false;
            continue;
        }
        SendCubeMapEnvironment(m_UpdateManager, guid, m_EnvironmentGuid);
        m_CurrentCubeMaps.Add(GIKitCubeMapEntry{key.key, guid, int32_t(key.id)});
        m_GuidToDataHash[guid] = key.key;
        // A cube map without a GPU texture stays in the kit and in the current set. The failure is
        // reported, but success is left as it was.
        if (cubeMap->GetGpuTexture() == nullptr)
            ReportGIError(("Failed to allocate texture for cube map: 0x" + Hash128ToString(key.key)).c_str());
    }
    if (success)
        m_UpdateManager->EnqueueSetUpdateCounter(-1);
    else
        ReportGIError("EnlightenRuntimeManager::UpdateCubeMaps - Failed to update cube maps.");
}

// The probe sets in the kit point into the old buffer, so they are removed and flushed before it
// is cleared. A count of zero or less leaves the output empty.
void EnlightenRuntimeManager::ResizeProbeOutput(int count)
{
    if (m_UpdateManager != nullptr)
        RemoveAllProbeSets();
    // Before the clear, because it recognises the holder's pointer by the address of the old
    // buffer.
    TakeBackProbeOutput();
    m_ProbeOutput.clear();
    if (count > 0)
        m_ProbeOutput.resize_initialized(size_t(count), GIProbeOutput{});
}

// Lends m_ProbeOutput to the light probes object, which gets an address and no copy. One object at
// a time is remembered as holder, so an earlier one loses the pointer first; an empty output is
// passed as null with count 0.
void EnlightenRuntimeManager::HandProbeOutput(LightProbes& probes)
{
    if (probes.GetInstanceID() != m_ProbeOutputHolder)
        TakeBackProbeOutput();
    probes.SetRealtimeCoefficients(m_ProbeOutput.empty() ? nullptr : m_ProbeOutput.data()->coefficients,
                                   int(m_ProbeOutput.size()));
    m_ProbeOutputHolder = probes.GetInstanceID();
}

void EnlightenRuntimeManager::TakeBackProbeOutput()
{
    // The holder is remembered by instance ID and not by pointer, so an object destroyed in the
    // meantime is simply not found.
    const int holder = m_ProbeOutputHolder;
    m_ProbeOutputHolder = 0;
    if (holder == 0 || m_ProbeOutput.empty())
        return;
    LightProbes* probes = LightProbes::AsLightProbes(FindObjectInInstanceIDMap(holder));
    // The pointer is cleared only if it is still ours; coefficients set by someone else since then
    // stay.
    if (probes != nullptr && probes->GetRealtimeCoefficients() == m_ProbeOutput.data()->coefficients)
        probes->SetRealtimeCoefficients(nullptr, 0);
}

void EnlightenRuntimeManager::RemoveAllProbeSets()
{
    if (m_UpdateManager == nullptr)
        return;
    for (const GIKitObjectEntry& entry : m_CurrentProbeSets)
    {
        m_UpdateManager->EnqueueRemoveProbeSet(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
        m_GuidToDataHash.erase(entry.guid);
    }
    // The flush has to come before the caller frees the buffer, or the kit could still write into
    // it.
    m_UpdateManager->FlushCommands();
}

// Renders the textures in the data store and, on success, queues the upload. The two steps are
// apart so that systems can be rendered while a scene loads and sent in the next Update.
bool EnlightenRuntimeManager::RenderSystemAlbedo(const Hash128& systemGuid)
{
    const GISettings& settings = GetGISettingsOrDefaults();
    // When baked lightmaps are off nothing else supplies the emission meant for baking, so it is
    // rendered into the realtime emission too.
    if (!RenderSystemAlbedoAndEmission(systemGuid, settings.m_EnableRealtimeLightmaps, !settings.m_EnableBakedLightmaps))
        return false;
    m_PendingAlbedoUploads.push_back(systemGuid);
    return true;
}

// Fills the system's albedo and emission textures from the renderers that the scene mapping gives
// to the system. Each image is rendered into a work buffer and copied over when it succeeds, so a
// failed render leaves the previous pixels of that texture.
bool EnlightenRuntimeManager::RenderSystemAlbedoAndEmission(const Hash128& systemGuid, bool renderEmission,
                                                            bool includeBakedEmission)
{
    const auto mapped = m_GuidToDataHash.find(systemGuid);
    // A guid that is not in the map is looked up with the zero hash.
    RadiosityData* data = m_DataStore.FindSystemData(mapped != m_GuidToDataHash.end() ? mapped->second : Hash128());
    if (data == nullptr)
        return false;
    uint8_t* albedo = data->GetAlbedoTextureData();
    uint8_t* emission = data->GetEmissiveTextureData();
    int32_t width = 0, height = 0;
    if (albedo == nullptr || emission == nullptr || !data->GetAlbedoTextureSize(width, height))
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    dynamic_array<uint8_t> work(bytes, uint8_t(0), kMemGI);

    std::vector<GIRendererRecord> records;
    if (const LightmapSettings* lightmaps = GetLightmapSettingsPtr())
    {
        const EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
        const int system = mapping.GetSystemIndex(systemGuid);
        const EnlightenRendererInformation* renderers = mapping.GetRendererOfSystem(system);
        const int count = renderers != nullptr ? mapping.GetRendererCountOfSystem(system) : 0;
        for (int i = 0; i < count; ++i)
        {
            const EnlightenRendererInformation& record = renderers[i];
            const int instanceID = record.renderer.GetInstanceID();
            Object* object = FindObjectInInstanceIDMap(instanceID);
            // The object found under the ID may be missing or of another class. The record is then
            // still added, with a null renderer handed to GetDynamicLightmapST.
            const Renderer* renderer = object != nullptr && object->IsDerivedFromClassID(MeshRenderer::kClassID)
                                           ? static_cast<const Renderer*>(object)
                                           : nullptr;
            records.push_back(GIRendererRecord{instanceID, GetDynamicLightmapST(renderer, record), Vector4f(1, 1, 0, 0)});
        }
    }
    const GIChartMap* chart = data->chartMap;
    // The requested render size is twice the texture size on both axes, while the work buffer has
    // the size of the texture: 64 x 32 texels mean a 128 x 64 render and 8192 bytes of work.
    if (!RenderGIAlbedo(width * 2, height * 2, records, work.data(), 1, 1, kGIRenderAlbedo, true, chart))
        return false;
    std::memcpy(albedo, work.data(), bytes);
    if (!renderEmission)
    {
        // Without realtime emission the texture is zeroed, so old emission does not go on lighting
        // the scene.
        std::memset(emission, 0, bytes);
        return true;
    }
    const int flags = includeBakedEmission ? kGIRenderRealtimeEmission | kGIRenderBakedEmission : kGIRenderRealtimeEmission;
    if (!RenderGIEmission(width * 2, height * 2, records, work.data(), 1, 1, flags, true, chart))
        return false;
    std::memcpy(emission, work.data(), bytes);
    return true;
}

// Hands the kit the textures as they are in the data store now, whether they came from a render or
// from SetEmissive.
bool EnlightenRuntimeManager::UploadSystemAlbedo(const Hash128& systemGuid)
{
    const auto mapped = m_GuidToDataHash.find(systemGuid);
    RadiosityData* data = m_DataStore.FindSystemData(mapped != m_GuidToDataHash.end() ? mapped->second : Hash128());
    if (data == nullptr)
        return false;
    uint8_t* albedo = data->GetAlbedoTextureData();
    uint8_t* emissive = data->GetEmissiveTextureData();
    HLRTManager* manager = EnsureUpdateManager();
    if (manager == nullptr)
        return false;
    SendSystemAlbedoData(manager, systemGuid, MakeSystemAlbedoData(albedo, emissive));
    return true;
}
// Finds one of the three atlas textures by the data hash of a system. Null comes back for data
// that has no kit system, for a system without an atlas record and for a texture that is gone.
Texture2D* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& radiositySystemHash, int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    for (const GIKitObjectEntry& entry : m_CurrentSystems)
    {
        if (entry.dataHash != radiositySystemHash)
            continue;
        const auto system = m_Systems.find(entry.guid);
        if (system == m_Systems.end() || system->second == nullptr || system->second->GetAtlasRecord() == nullptr)
            return nullptr;
        return PPtr<Texture2D>(system->second->GetAtlasRecord()->textures[index]).DereferenceChecked();
    }
    return nullptr;
}

void EnlightenRuntimeManager::UploadDirtyAtlasTextures()
{
    for (auto& atlas : m_AtlasTextures)
    {
        GIAtlasTextures* record = atlas.second;
        if (record == nullptr)
            continue;
        for (int i = 0; i < 3; ++i)
        {
            if (!record->dirty[i])
                continue;
            // Cleared before the texture is looked up, so a flag on a missing texture does not
            // come back at each call.
            record->dirty[i] = false;
            if (Texture2D* texture = PPtr<Texture2D>(record->textures[i]).DereferenceChecked())
                texture->UpdateImageDataAndUpload(false, false);
        }
    }
}

// Destroys the three textures but not the record, which the callers delete after true. False means
// that some system still holds an address in the textures.
bool EnlightenRuntimeManager::DestroyAtlasTextures(GIAtlasTextures& record)
{
    if (record.referenceCount.load(std::memory_order_acquire) > 0)
    {
        LogOutput("Attempting to release atlas texture that is in use. Cannot release texture.", 0, "", __LINE__,
                  LogModeError, 0, 0);
        return false;
    }
    for (int32_t& id : record.textures)
    {
        if (Texture2D* texture = PPtr<Texture2D>(id).DereferenceChecked())
            DestroySingleObject(texture);
        id = 0;
    }
    return true;
}

void EnlightenRuntimeManager::ReleaseIdleAtlasTextures()
{
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        GIAtlasTextures* record = it->second;
        // The count is tested here first, because DestroyAtlasTextures logs an error for a record
        // in use, and such records are the normal case in this regular sweep.
        if (record == nullptr || (record->referenceCount.load(std::memory_order_acquire) == 0 &&
                                  DestroyAtlasTextures(*record)))
        {
            delete record;
            it = m_AtlasTextures.erase(it);
        }
        else
            ++it;
    }
}

void EnlightenRuntimeManager::ReleaseAllAtlasTextures()
{
    // A record that a system still points into is kept with its textures:
    // freeing it would leave the system decrementing freed memory.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        GIAtlasTextures* record = it->second;
        if (record == nullptr || DestroyAtlasTextures(*record))
        {
            delete record;
            // The iterator returned by erase is the next entry, so the loop header does not
            // advance it itself.
            it = m_AtlasTextures.erase(it);
        }
        else
            ++it;
    }
}
void EnlightenRuntimeManager::PublishDynamicLightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    // One entry per atlas of the scene mapping, from the output textures of
    // the atlas record of its first system. Atlas records are made for
    // systems in the kit only: before any is added every atlas reports its
    // output missing and binds the black texture.
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<DynamicLightmapEntry> entries;
    entries.reserve(mapping.m_SystemAtlases.size());
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        // The index comes from scene data and is checked against the system list. An atlas without
        // a valid first system still gets its entry below.
        const EnlightenSystemInformation* system =
            atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size()
                ? &mapping.m_Systems[size_t(atlas.firstSystemId)]
                : nullptr;
        const Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        if (system != nullptr)
            if (const EnlightenSystemAtlasInformation* record = mapping.GetSystemAtlas(system))
            {
                const auto it = m_AtlasTextures.find(record->atlasHash);
                if (it != m_AtlasTextures.end() && it->second != nullptr)
                    for (int i = 0; i < 3; ++i)
                        textures[i] = PPtr<Texture2D>(it->second->textures[i]).DereferenceChecked();
            }
        // Only the first texture decides whether the output counts as missing; the other two fall
        // back to black without a message.
        if (textures[0] == nullptr)
        {
            const std::string input = Hash128ToString(system != nullptr ? system->inputSystemHash : Hash128());
            const std::string radiosity = Hash128ToString(system != nullptr ? system->radiositySystemHash : Hash128());
            char message[160];
            std::snprintf(message, sizeof message, "GI output for inputsystem: %s (%s) is missing.", input.c_str(),
                          radiosity.c_str());
            LogOutput(message, 0, "", __LINE__, LogModeWarning, 0, 0);
        }
        // An entry is pushed for a missing atlas as well, so that entry i stays the one of atlas
        // i.
        entries.push_back(DynamicLightmapEntry{GetTextureIDOrBlack(textures[0]), GetTextureIDOrBlack(textures[1]),
                                               GetTextureIDOrBlack(textures[2])});
    }
    settings->SetDynamicLightmaps(entries.data(), int(entries.size()));
}

bool HasEnlightenRuntimeManager() { return s_EnlightenRuntimeManager != nullptr; }
EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return s_EnlightenRuntimeManager; }
// Just stores the pointer: a manager set before is not deleted, so its lifetime stays with the
// caller.
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager) { s_EnlightenRuntimeManager = manager; }

