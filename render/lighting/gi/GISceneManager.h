#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/Hash128.h"
#include "render/lighting/gi/GIKeys.h"
#include <string>

// The process-wide list of GI clients, called once per frame from the player
// loop (slot 28) and on scene loads and engine shut-down. Per frame it finds
// what changed since the last frame (the GI lights, the environment
// lighting) by 128-bit hashes and hands the changes to its clients.

// One GI light: its hash and its instance ID.
struct GILightEntry
{
    Hash128 hash;
    int32_t instanceID;
};

typedef SortedHashSet<GILightEntry> GILightSet;
typedef SortedHashSetDiff<GILightEntry, GILightEntry> GILightSetDiff;

// The stages a client takes part in (GetUpdateFlags).
enum GIUpdateFlags
{
    kGIUpdateLights = 8,
    kGIUpdateEnvironment = 16,
    kGIUpdatePreUpdate = 32,
    kGIUpdateUpdate = 64,
};

class GISceneManagerClient
{
public:
    GISceneManagerClient();
    virtual ~GISceneManagerClient() {}

    // Clients are called in ascending priority.
    virtual int GetPriority() const { return 2147483647; }
    virtual int GetUpdateFlags() const { return 0; }
    virtual void OnSceneLoaded(const std::string& scenePath) { (void)scenePath; }
    virtual void PreUpdate() {}
    // Removes the removed entries from the light set and appends the added.
    virtual void ApplyLightChanges(GILightSetDiff& difference);
    // Stores the hash as the accepted environment.
    virtual void OnEnvironmentChanged(const Hash128& hash) { m_EnvironmentHash = hash; }
    // Which lightmapping modes count as GI lights (CollectGILights).
    virtual int GetLightmappingModeMask() const { return 3; }
    virtual void Update() {}
    // Empties the light set and zeroes the environment hash.
    virtual void Clear();
    // The render settings' environment hash.
    virtual Hash128 ComputeEnvironmentHash();
    virtual bool IsActive() const { return true; }

    GILightSet& GetLightSet() { return m_LightSet; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }

protected:
    GILightSet m_LightSet;
    Hash128 m_EnvironmentHash;
};

class GISceneManager
{
public:
    GISceneManager();

    // Appends, then sorts by priority (null entries last).
    void AddClient(GISceneManagerClient* client);
    // Removes the first equal entry, keeping the order of the others.
    void RemoveClient(GISceneManagerClient* client);
    // OnSceneLoaded on every client, in list order: after a level load (not
    // an additive one) with its path, and after the first scene with
    // "mainData".
    static void NotifySceneLoaded(const std::string& scenePath);
    // Clear on every client, in list order (engine shut-down).
    static void ClearAllClients();
    // The per-frame step: pre-update, light, environment and update stages
    // over the active clients.
    static void Update();

    const dynamic_array<GISceneManagerClient*>& GetClients() const { return m_Clients; }

    // The light stage for one client: the lights of its mask, hashed, against
    // its light set; ApplyLightChanges when anything differs.
    static void UpdateClientLights(GISceneManagerClient& client);

private:
    void SortClients();
    dynamic_array<GISceneManagerClient*> m_Clients;
};

// The global manager and the player loop's global-illumination slot.
void CreateGISceneManager();
void DestroyGISceneManager();
bool HasGISceneManager();
GISceneManager* GetGISceneManager();
