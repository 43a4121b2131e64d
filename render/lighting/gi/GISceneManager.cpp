/*
 * Keeps the list of GI clients and drives them once per frame through a player loop slot. Update
 * takes a snapshot of the active clients and runs each stage over all of them before the next
 * stage begins. Lights and environment are compared by hash with what the client last accepted, so
 * unchanged input costs no client call. The manager holds plain pointers and never deletes a
 * client.
 */
#include "render/lighting/gi/GISceneManager.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "render/lighting/Light.h"
#include "render/lighting/gi/GILights.h"
#include "render/lighting/gi/GIEnvironment.h"
#include <algorithm>

namespace
{
GISceneManager* s_GISceneManager = nullptr;
// The player loop's global-illumination slot.
const int kGIPlayerLoopSlot = 28;

void GISceneManagerUpdateCallback() { GISceneManager::Update(); }
} // namespace

GISceneManagerClient::GISceneManagerClient() : m_LightSet(kMemGI) {}

void GISceneManagerClient::ApplyLightChanges(GILightSetDiff& difference)
{
    // Entries are matched by hash, so a light whose intensity changed appears here under its old
    // hash and in toAdd under its new one.
    for (const GILightEntry& entry : difference.toRemove)
        m_LightSet.EraseKey(entry.hash);
    for (const GILightEntry& entry : difference.toAdd)
        m_LightSet.Add(entry);
}

void GISceneManagerClient::Clear()
{
    // With the set empty, the next light stage reports every collected light as added.
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
}

Hash128 GISceneManagerClient::ComputeEnvironmentHash() { return ComputeRenderSettingsEnvironmentHash(); }

GISceneManager::GISceneManager() : m_Clients(kMemGI) {}

void GISceneManager::SortClients()
{
    // Nulls go behind all clients and count as equal to each other, which keeps the ordering valid
    // for the sort. Being stable, it leaves clients of equal priority in the order they were
    // added: priorities 5, null, 2 become 2, 5, null.
    std::stable_sort(m_Clients.begin(), m_Clients.end(), [](GISceneManagerClient* a, GISceneManagerClient* b) {
        if (a == nullptr || b == nullptr)
            return a != nullptr && b == nullptr;
        return a->GetPriority() < b->GetPriority();
    });
}

void GISceneManager::AddClient(GISceneManagerClient* client)
{
    m_Clients.push_back(client);
    SortClients();
}

void GISceneManager::RemoveClient(GISceneManagerClient* client)
{
    GISceneManagerClient** it = std::find(m_Clients.begin(), m_Clients.end(), client);
    if (it != m_Clients.end())
        m_Clients.erase(it);
}

void GISceneManager::NotifySceneLoaded(const std::string& scenePath)
{
    if (s_GISceneManager == nullptr)
        return;
    // This walks the live list, so OnSceneLoaded must not add or remove clients.
    for (GISceneManagerClient* client : s_GISceneManager->m_Clients)
        if (client != nullptr)
            client->OnSceneLoaded(scenePath);
}

void GISceneManager::ClearAllClients()
{
    if (s_GISceneManager == nullptr)
        return;
    for (GISceneManagerClient* client : s_GISceneManager->m_Clients)
        if (client != nullptr)
            client->Clear();
}

void GISceneManager::UpdateClientLights(GISceneManagerClient& client)
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    CollectGILights(client.GetLightmappingModeMask(), lights);
    GILightSet wanted(kMemTempAlloc);
    // The hash alone is the key. Lights with identical settings and placement collapse into one
    // entry, and a different instance ID by itself is no change.
    for (Light* light : lights)
        wanted.Add(GILightEntry{ComputeLightHash(*light), light->GetInstanceID()});
    GILightSetDiff difference{dynamic_array<GILightEntry>(kMemTempAlloc), dynamic_array<GILightEntry>(kMemTempAlloc)};
    // With A and B in the client's set and B and C wanted, the difference is add C, remove A. An
    // override of ApplyLightChanges has to update the light set, or the same difference comes back
    // every frame.
    if (client.GetLightSet().Diff(wanted, difference) > 0)
        client.ApplyLightChanges(difference);
}

void GISceneManager::Update()
{
    if (s_GISceneManager == nullptr)
        return;
    // The clients are collected first: a stage may not change the list under
    // the walk.
    dynamic_array<GISceneManagerClient*> active(kMemTempAlloc);
    for (GISceneManagerClient* client : s_GISceneManager->m_Clients)
        if (client != nullptr && client->IsActive())
            active.push_back(client);
    if (active.empty())
        return;
    // Flags are asked again at each stage, so PreUpdate can still switch later stages on or off. A
    // client removed during a stage stays in the snapshot and must outlive this call.
    for (GISceneManagerClient* client : active)
        if ((client->GetUpdateFlags() & kGIUpdatePreUpdate) != 0)
            client->PreUpdate();
    for (GISceneManagerClient* client : active)
        if ((client->GetUpdateFlags() & kGIUpdateLights) != 0)
            UpdateClientLights(*client);
    for (GISceneManagerClient* client : active)
        if ((client->GetUpdateFlags() & kGIUpdateEnvironment) != 0)
        {
            // The hash counts as accepted only once OnEnvironmentChanged stores it; an override
            // that leaves it unstored is called again next frame.
            const Hash128 hash = client->ComputeEnvironmentHash();
            if (hash != client->GetEnvironmentHash())
                client->OnEnvironmentChanged(hash);
        }
    for (GISceneManagerClient* client : active)
        if ((client->GetUpdateFlags() & kGIUpdateUpdate) != 0)
            client->Update();
}

void CreateGISceneManager()
{
    // A second call keeps the existing manager and its clients and only sets the slot again.
    if (s_GISceneManager == nullptr)
        s_GISceneManager = QuarnNew<GISceneManager>(kMemGI);
    GetPlayerLoopCallbacks().slots[kGIPlayerLoopSlot] = &GISceneManagerUpdateCallback;
}

void DestroyGISceneManager()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // The slot is cleared only while it still holds this callback, so one installed by other code
    // is left in place.
    if (callbacks.slots[kGIPlayerLoopSlot] == &GISceneManagerUpdateCallback)
        callbacks.slots[kGIPlayerLoopSlot] = nullptr;
    QuarnDelete(s_GISceneManager, kMemGI);
    s_GISceneManager = nullptr;
}

bool HasGISceneManager() { return s_GISceneManager != nullptr; }
GISceneManager* GetGISceneManager() { return s_GISceneManager; }
