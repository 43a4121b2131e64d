#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/gi/GIEnvironment.h"
#include "render/lighting/gi/GIInputLights.h"
#include "render/lighting/gi/GILights.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/mesh/Renderer.h"
#include "render/textures/Texture2D.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include <cstdio>
#include <vector>

namespace
{
EnlightenRuntimeManager* s_EnlightenRuntimeManager = nullptr;

// The GI settings of the scene, or their defaults while there is none.
const GISettings& GetGISettingsOrDefaults()
{
    static const GISettings s_Defaults;
    const GISettings* settings = GetGISettings();
    return settings != nullptr ? *settings : s_Defaults;
}

// The light of a light-set entry: by its instance ID from the object map,
// or, for a light made in code without a registered ID, the light of the
// light manager's list with that ID and that hash.
const Light* FindGILight(const GILightEntry& entry)
{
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
            if (light != nullptr && light->GetInstanceID() == entry.instanceID && ComputeLightHash(*light) == entry.hash)
                return light;
        }
    }
    return nullptr;
}

const Hash128 kConstructedEnvironmentGuid(0, 8);
const Hash128 kClearedEnvironmentGuid(~0ull, ~0ull);
} // namespace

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
    , m_CurrentSystems(kMemGI)
    , m_CurrentProbeSets(kMemGI)
    , m_CurrentCubeMaps(kMemGI)
    , m_EnvironmentResolution(8)
    , m_EnvironmentBuffer(nullptr)
    , m_EnvironmentBufferSize(0)
    , m_EnvironmentGuid(kConstructedEnvironmentGuid)
    , m_ProcessorCount(processorCount)
{
    if (GISceneManager* manager = GetGISceneManager())
        manager->AddClient(this);
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (GISceneManager* manager = GetGISceneManager())
        manager->RemoveClient(this);
    ReleaseUpdateManager();
    FreeEnvironmentBuffer();
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        if (settings->HasLightProbes())
            settings->GetLightProbes()->SetRealtimeCoefficients(nullptr, 0);
    ReleaseAllAtlasTextures();
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->FlushCommands();
    m_UpdateManager->ReleaseHeldObjects();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

void EnlightenRuntimeManager::FreeEnvironmentBuffer()
{
    QUARN_FREE(kMemGI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
}

int EnlightenRuntimeManager::GetUpdateFlags() const
{
    return GetGISettingsOrDefaults().m_EnableRealtimeLightmaps
               ? kGIUpdateLights | kGIUpdateEnvironment | kGIUpdatePreUpdate | kGIUpdateUpdate
               : 0;
}

int EnlightenRuntimeManager::GetLightmappingModeMask() const
{
    const GISettings& settings = GetGISettingsOrDefaults();
    if (!settings.m_EnableBakedLightmaps)
        return 7;
    return settings.m_EnableRealtimeLightmaps ? 4 : 0;
}

Hash128 EnlightenRuntimeManager::ComputeEnvironmentHash()
{
    const GISettings& settings = GetGISettingsOrDefaults();
    if ((settings.m_EnvironmentLightingMode == 0 && settings.m_EnableRealtimeLightmaps) ||
        !settings.m_EnableBakedLightmaps)
        return ComputeRenderSettingsEnvironmentHash();
    return Hash128();
}

HLRTManager* EnlightenRuntimeManager::EnsureUpdateManager()
{
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    return m_UpdateManager;
}

bool EnlightenRuntimeManager::CreateUpdateManager()
{
    ReleaseUpdateManager();
    ResetContainers();
    // The new manager holds nothing: lights and environment go out again.
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
    m_FailedEnvironmentHash = Hash128();
    const int threads = ComputeEnlightenThreadCount(m_ProcessorCount, GetEnlightenRuntimeCPUUsage());
    m_UpdateManager = CreateHLRTManagerWithThreads(threads, &m_TextureAllocator);
    m_WorkerCount = threads;
    if (m_UpdateManager == nullptr)
        return false;
    return SetWorkerProperties(true);
}

bool EnlightenRuntimeManager::SetWorkerProperties(bool force)
{
    const GISettings& settings = GetGISettingsOrDefaults();
    const float bounce = settings.m_BounceScale;
    const float scale = settings.m_IndirectOutputScale;
    const float threshold = settings.m_TemporalCoherenceThreshold;
    if (!force && bounce == m_WorkerProperties.m_BounceScale && scale == m_WorkerProperties.m_IndirectOutputScale &&
        threshold == m_WorkerProperties.m_TemporalCoherenceThreshold)
        return true;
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
    m_WorkerProperties = properties;
    manager->EnqueueSetUpdateCounter(-1);
    return true;
}

void EnlightenRuntimeManager::ResetContainers()
{
    m_GuidToDataHash.clear();
    m_Systems.clear();
    m_CurrentSystems.Clear();
    m_CurrentProbeSets.Clear();
    m_CurrentCubeMaps.Clear();
}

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
        m_LightSet.EraseKey(entry.hash);
    }
    for (const GILightEntry& entry : difference.toAdd)
    {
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
    if (sent)
        manager->EnqueueSetUpdateCounter(-1);
}

void EnlightenRuntimeManager::OnEnvironmentChanged(const Hash128& hash)
{
    HLRTManager* manager = EnsureUpdateManager();
    const Geo::GeoGuid environment = ToGeoGuid(m_EnvironmentGuid);
    if (hash != Hash128())
    {
        const int size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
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
    m_EnvironmentHash = hash;
}

void EnlightenRuntimeManager::Update()
{
    if (m_UpdateManager == nullptr && (!CreateUpdateManager() || m_UpdateManager == nullptr))
        return;
    const int threads = ComputeEnlightenThreadCount(m_ProcessorCount, GetEnlightenRuntimeCPUUsage());
    if (threads != m_WorkerCount && !CreateUpdateManager())
        return;
    RepairSystemState();
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        if (settings->GetLightProbes() != nullptr)
            RepairProbeSetState();
    UpdateCubeMaps();
    ProcessAlbedoRequests();
    if (!SetWorkerProperties(false))
        LogOutput("EnlightenRuntimeManager: Failed to set worker properties.\n", 0, "", __LINE__, LogModeError, 0, 0);
    for (const Hash128& guid : m_PendingAlbedoUploads)
        UploadSystemAlbedo(guid);
    m_PendingAlbedoUploads.clear();
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->Update();
    UploadDirtyAtlasTextures();
    ReleaseIdleAtlasTextures();
}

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
        m_UpdateManager->FlushCommands();
        for (const GIKitCubeMapEntry& entry : m_CurrentCubeMaps)
            m_UpdateManager->EnqueueRemoveCubeMap(Enlighten::RemoveInfo{ToGeoGuid(entry.guid), 0});
        m_UpdateManager->FlushCommands();
        m_UpdateManager->ReleaseHeldObjectsAndResetWorker();
    }
    m_DataStore.Clear();
    m_WorkerProperties = GetDefaultWorkerProperties();
    ReleaseAllAtlasTextures();
    m_EnvironmentResolution = 8;
    FreeEnvironmentBuffer();
    m_EnvironmentGuid = kClearedEnvironmentGuid;
    m_FailedEnvironmentHash = Hash128();
    ResetContainers();
}

void EnlightenRuntimeManager::OnSceneLoaded(const std::string& scenePath)
{
    (void)scenePath;
    // The scene's GI data is the systems of its scene mapping (this player
    // has no light probes of its own). When they differ from what the data
    // store holds (and real-time lightmaps are on), everything leaves the
    // kit and the store is emptied; the systems' data files are not read
    // yet, so the store stays empty and no system is added.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    SortedHashSet<Hash128> wanted(kMemTempAlloc);
    if (settings != nullptr)
    {
        std::vector<Hash128> hashes;
        settings->GetEnlightenSceneMapping().GetRadiositySystemHashes(hashes);
        for (const Hash128& hash : hashes)
            wanted.Add(hash);
    }
    const bool realtime = GetGISettingsOrDefaults().m_EnableRealtimeLightmaps;
    if (realtime && !wanted.ContentEquals(m_DataStore.LoadedSystems()))
    {
        Clear();
        RepairSystemState();
    }
    // The environment is captured and sent again on the next frame.
    m_EnvironmentHash = Hash128();
    m_FailedEnvironmentHash = Hash128();
    PublishDynamicLightmaps();
}

bool EnlightenRuntimeManager::ProcessAlbedoRequests()
{
    bool success = true;
    for (const Hash128& guid : m_AlbedoRequests)
        success = RenderSystemAlbedo(guid) && success;
    m_AlbedoRequests.clear();
    return success;
}

bool EnlightenRuntimeManager::RequestAlbedoUpdate(int rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    if (mapping.FindRendererInformation(rendererInstanceID) == nullptr)
        return false;
    m_AlbedoRequests.push_back(mapping.GetInputSystemHashOfRenderer(rendererInstanceID));
    return true;
}

bool EnlightenRuntimeManager::SetEmissive(Renderer* renderer, const ColorRGBAf& color)
{
    (void)color;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (renderer == nullptr || settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int instanceID = renderer->GetInstanceID();
    if (mapping.FindRendererInformation(instanceID) == nullptr)
        return false;
    // The colour goes into the emission input of the renderer's system in
    // the kit; no system is in the kit before scene GI data is loaded.
    return false;
}

// The data store holds no systems until scene GI data is loaded, so the
// wanted systems equal the current ones and nothing is sent.
int EnlightenRuntimeManager::RepairSystemState() { return 0; }
int EnlightenRuntimeManager::RepairProbeSetState() { return 0; }
void EnlightenRuntimeManager::UpdateCubeMaps() {}
// Albedo and emission are rendered (through the materials' Meta pass) and
// sent only for systems in the kit. No system is in the kit before scene GI
// data is loaded, so a request fails and nothing is queued or sent.
bool EnlightenRuntimeManager::RenderSystemAlbedo(const Hash128&) { return false; }
bool EnlightenRuntimeManager::UploadSystemAlbedo(const Hash128&) { return false; }
void EnlightenRuntimeManager::UploadDirtyAtlasTextures() {}
void EnlightenRuntimeManager::ReleaseIdleAtlasTextures() {}
void EnlightenRuntimeManager::ReleaseAllAtlasTextures() {}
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
        if (textures[0] == nullptr)
        {
            const std::string input = Hash128ToString(system != nullptr ? system->inputSystemHash : Hash128());
            const std::string radiosity = Hash128ToString(system != nullptr ? system->radiositySystemHash : Hash128());
            char message[160];
            std::snprintf(message, sizeof message, "GI output for inputsystem: %s (%s) is missing.", input.c_str(),
                          radiosity.c_str());
            LogOutput(message, 0, "", __LINE__, LogModeWarning, 0, 0);
        }
        entries.push_back(DynamicLightmapEntry{GetTextureIDOrBlack(textures[0]), GetTextureIDOrBlack(textures[1]),
                                               GetTextureIDOrBlack(textures[2])});
    }
    settings->SetDynamicLightmaps(entries.data(), int(entries.size()));
}

bool HasEnlightenRuntimeManager() { return s_EnlightenRuntimeManager != nullptr; }
EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return s_EnlightenRuntimeManager; }
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager) { s_EnlightenRuntimeManager = manager; }

