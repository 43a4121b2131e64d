#pragma once
#include "core/device/ApplicationQueries.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/Hash128.h"
#include "core/utility/IEnlighten.h"
#include "platform/enlighten/EnlightenUpdateManager.h"
#include "render/lighting/gi/GIDataStore.h"
#include "render/lighting/gi/GIKeys.h"
#include "render/lighting/gi/GISceneManager.h"
#include "render/lighting/gi/QuarnGPUTexture.h"
#include <map>
#include <string>
#include <vector>

class AtlasedSystem;
class HLRTManager;
class LightProbes;
class Texture2D;
struct GIAtlasTextures;
struct GISettings;

// A system or probe set present in the kit: its data hash and kit GUID.
struct GIKitObjectEntry
{
    Hash128 dataHash;
    Hash128 guid;
};
// A cube map present in the kit.
struct GIKitCubeMapEntry
{
    Hash128 dataHash;
    Hash128 guid;
    int32_t cubeMapID;
};
// The real-time coefficients of one probe.
struct GIProbeOutput
{
    float coefficients[12];
};

// The engine side of the GI kit at run time, the only GI scene-manager
// client and the engine's IEnlighten. It owns the kit's update manager
// (created on demand), the scene's precomputed data and the bookkeeping of
// everything added to the kit, and sends the kit the GI lights, the
// environment and the solve settings.
class EnlightenRuntimeManager : public GISceneManagerClient, public IEnlighten
{
public:
    // Adds itself to the scene manager (when there is one).
    explicit EnlightenRuntimeManager(int processorCount = ::GetProcessorCount());
    // Removes itself from the scene manager and releases the update manager.
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    int GetPriority() const override { return 3; }
    // Lights, environment, pre-update and update while real-time lightmaps
    // are on; nothing otherwise.
    int GetUpdateFlags() const override;
    // The scene's GI data, then the environment is sent again next frame.
    void OnSceneLoaded(const std::string& scenePath) override;
    // Loads the folder's GI data when the scene's systems or probe sets
    // differ from what is loaded (and real-time lightmaps are on), then
    // re-renders albedo, sends the environment again and publishes the
    // dynamic lightmaps.
    void LoadSceneGIData(const std::string& folder, LightProbes* probes);
    void LoadSceneSystemData(const std::string& folder, const std::vector<Hash128>& hashes);
    bool RenderAllSystemAlbedo();
    // Sends removed and added lights to the kit.
    void ApplyLightChanges(GILightSetDiff& difference) override;
    // Captures and sends the environment (removes it for the zero hash).
    void OnEnvironmentChanged(const Hash128& hash) override;
    // 7 without baked lightmaps, else 4 with real-time lightmaps, else 0.
    int GetLightmappingModeMask() const override;
    void Update() override;
    // Everything leaves the kit; the update manager survives.
    void Clear() override;
    // The render settings' hash while the kit takes the environment, else zero.
    Hash128 ComputeEnvironmentHash() override;

    // False while the renderer is not part of a loaded GI system.
    bool SetEmissive(Renderer* renderer, const ColorRGBAf& color) override;
    // Queues the renderer's system for albedo rendering; false, queueing
    // nothing, when the scene mapping does not list the renderer.
    bool RequestAlbedoUpdate(int rendererInstanceID) override;

    // The update manager, created first when there is none (null when that fails).
    HLRTManager* EnsureUpdateManager();
    // A new update manager (the old one released, containers reset, lights
    // and environment to be sent again) and its worker properties.
    bool CreateUpdateManager();
    // Sends the GI settings' bounce scale, indirect output scale and
    // coherence threshold when they changed (always when forced). The values
    // are kept only once the kit took them, so a refused record is sent again.
    bool SetWorkerProperties(bool force);
    bool ProcessAlbedoRequests();
    // Forgets what the kit holds: GUID map, systems and the three current sets.
    void ResetContainers();

    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int GetWorkerCount() const { return m_WorkerCount; }
    int GetProcessorCount() const { return m_ProcessorCount; }
    const Hash128& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const dynamic_array<Hash128>& GetAlbedoRequests() const { return m_AlbedoRequests; }
    const dynamic_array<Hash128>& GetPendingAlbedoUploads() const { return m_PendingAlbedoUploads; }
    int GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    const float* GetEnvironmentBuffer() const { return m_EnvironmentBuffer; }
    int GetEnvironmentBufferSize() const { return m_EnvironmentBufferSize; }
    GIDataStore& GetDataStore() { return m_DataStore; }
    // The atlas records by atlas hash; systems' outputs point into their textures.
    std::map<Hash128, GIAtlasTextures*, GIKeyCompare>& GetAtlasTextures() { return m_AtlasTextures; }
    // Texture 0-2 of the atlas record of the current system with this data
    // (radiosity-system) hash; null when any step finds nothing.
    Texture2D* GetSystemOutputTexture(const Hash128& radiositySystemHash, int index);
    // Uploads the atlas textures marked dirty, clearing their marks.
    void UploadDirtyAtlasTextures();
    // Destroys the records no system output refers to any more, with their textures.
    void ReleaseIdleAtlasTextures();
    // Frees every record no system refers to; a record still referenced is
    // reported and kept (a later ReleaseIdleAtlasTextures frees it).
    void ReleaseAllAtlasTextures();
    // Destroys the record's textures unless a system output still points
    // into them; false (reported) in that case.
    static bool DestroyAtlasTextures(GIAtlasTextures& record);

    // The record after construction and after Clear.
    static Enlighten::UpdateManagerWorkerProperties GetDefaultWorkerProperties();

    const dynamic_array<GIProbeOutput>& GetProbeOutput() const { return m_ProbeOutput; }

    // The steps that keep the kit's systems, probe sets and cube maps in
    // step with the data store's: each compares the wanted and current sets
    // by digest and returns at once when they are equal; otherwise removed
    // objects leave the kit and added ones are created and added. Answers
    // the number of changes. Refusals are reported and tried again next time.
    int RepairSystemState();
    // Stops without changes while a wanted probe set is not among the probes' sets.
    int RepairProbeSetState(const LightProbes* probes);
    void UpdateCubeMaps();
    // Renders the system's albedo and emission and queues their upload.
    bool RenderSystemAlbedo(const Hash128& systemGuid);
    // Albedo (and emission, or zeros) of the system's renderers, rendered at
    // twice the kit's albedo size and filtered down into the system's buffers.
    bool RenderSystemAlbedoAndEmission(const Hash128& systemGuid, bool renderEmission, bool includeBakedEmission);
    bool UploadSystemAlbedo(const Hash128& systemGuid);

private:
    void PublishDynamicLightmaps();
    void RemoveSystemFromKit(const Hash128& guid);
    bool AddProbeSet(const LightProbes& probes, const Hash128& dataHash, const Enlighten::RadProbeSetCore& core);
    void ResizeProbeOutput(int count);
    // Hands the probe output to the light probes (accepted when the counts
    // match), taking it back first from other probes that hold it.
    void HandProbeOutput(LightProbes& probes);
    // The light probes that were handed the probe output drop it (found by
    // instance ID, so probes destroyed since are skipped): before the output
    // moves or is freed.
    void TakeBackProbeOutput();
    void RemoveAllProbeSets();
    void ReleaseUpdateManager();
    void FreeEnvironmentBuffer();

    dynamic_array<Hash128> m_AlbedoRequests;
    dynamic_array<Hash128> m_PendingAlbedoUploads;
    GIDataStore m_DataStore;
    int m_WorkerCount;
    HLRTManager* m_UpdateManager;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    QuarnGPUTextureAllocator m_TextureAllocator;
    std::map<Hash128, Hash128, GIKeyCompare> m_GuidToDataHash;
    std::map<Hash128, AtlasedSystem*, GIKeyCompare> m_Systems;
    std::map<Hash128, GIAtlasTextures*, GIKeyCompare> m_AtlasTextures;
    dynamic_array<GIProbeOutput> m_ProbeOutput;
    // The instance ID of the light probes last handed the probe output, 0 for none.
    int m_ProbeOutputHolder;
    SortedHashSet<GIKitObjectEntry> m_CurrentSystems;
    SortedHashSet<GIKitObjectEntry> m_CurrentProbeSets;
    SortedHashSet<GIKitCubeMapEntry> m_CurrentCubeMaps;
    int m_EnvironmentResolution;
    float* m_EnvironmentBuffer;
    int m_EnvironmentBufferSize;
    Hash128 m_EnvironmentGuid;
    int m_ProcessorCount;
    // The hash whose capture failed and whose removal was already sent; the
    // capture is tried again each frame without sending the removal again.
    Hash128 m_FailedEnvironmentHash;
};

bool HasEnlightenRuntimeManager();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager);

// The GI module: the kit's allocator, the scene manager with its player-loop
// step, the runtime manager as the engine's IEnlighten; and their removal.
// Registered with the initialise-and-clean-up registry.
void InitializeGIModule();
void CleanupGIModule();
