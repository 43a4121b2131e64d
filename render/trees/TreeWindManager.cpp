/*
 * Owns the tree wind simulations created through it and steps them from the player loop. Start-up
 * makes the single manager and fills the loop slot; each step sums the wind sources for the
 * current time, turns the sum into a target for each simulation marked dirty and advances it.
 * Global simulations are separate heap objects while local ones live inside pool blocks, so both
 * kinds have to be released through the manager. An advance clears the dirty flag, so a simulation
 * must be marked again before each step that should move it.
 */
#include "render/trees/TreeWindManager.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/MemoryPool.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "render/trees/WindSource.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <algorithm>
#include <new>

namespace
{
// The local-wind blocks of the pool are this large.
const int kLocalWindBlockSize = 1904;
// LocalWind holds its simulation by value, and the 337 parameter floats alone take 1348 bytes, so
// new members in TreeWindSimulation can force a larger block size.
static_assert(sizeof(TreeWindManager::LocalWind) <= size_t(kLocalWindBlockSize), "a local wind fits one pool block");
// Below this length the wind counts as calm.
const float kCalmWind = 1e-6f;

TreeWindManager* s_Manager = nullptr;

TreeWindShaderNames RegisterNames()
{
    // Position in this table is the output index used by TreeWindSimulation, so both must be
    // reordered together.
    static const char* const kOutputNames[kTreeWindOutputCount] = {
        "_ST_WindVector",      "_ST_WindGlobal",      "_ST_WindBranch",
        "_ST_WindBranchTwitch", "_ST_WindBranchWhip",  "_ST_WindBranchAnchor",
        "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
        "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
        "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
    };
    TreeWindShaderNames names;
    for (int i = 0; i < kTreeWindOutputCount; ++i)
        names.outputs[i].Init(kOutputNames[i]);
    names.animation.Init("_ST_WindAnimation");
    names.windEnabled.Init("_WindEnabled");
    return names;
}

// The manager and its pool live from engine start-up to clean-up; making it
// installs the player loop's wind step.
void CreateTreeWindManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = QuarnNew<TreeWindManager>(kMemRenderer);
    GetPlayerLoopCallbacks().slots[kTreeWindPlayerLoopSlot] = &TreeWindManager::PlayerLoopStep;
}

void DestroyTreeWindManager(void*)
{
    if (s_Manager != nullptr)
        QuarnDelete(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

InitializeAndCleanupRegistration s_Registration(&CreateTreeWindManager, &DestroyTreeWindManager);
} // namespace

TreeWindManager* GetTreeWindManager() { return s_Manager; }

const TreeWindShaderNames& GetTreeWindShaderNames()
{
    static const TreeWindShaderNames s_Names = RegisterNames();
    return s_Names;
}

TreeWindManager::TreeWindManager()
    : m_Global(kMemRenderer)
    , m_Local(kMemRenderer)
    , m_LocalPool(QuarnNew<MemoryPool>(kMemRenderer, false, "SpeedTreeLocalWind", kLocalWindBlockSize,
                                       kLocalWindBlockSize * 16, kMemRenderer, int(alignof(LocalWind))))
{
    GetTreeWindShaderNames();
}

TreeWindManager::~TreeWindManager()
{
    for (GlobalWind& global : m_Global)
        QuarnDelete(global.simulation, kMemRenderer);
    for (LocalWind* local : m_Local)
    {
        // Placement new built the object, so its destructor is called by hand, and all blocks go
        // back before the pool itself is deleted.
        local->~LocalWind();
        m_LocalPool->Deallocate(local);
    }
    QuarnDelete(m_LocalPool, kMemRenderer);
}

void TreeWindManager::PlayerLoopStep()
{
    TreeWindManager* manager = GetTreeWindManager();
    // Clean-up leaves the loop slot pointing here, so a step after it must find the null manager
    // and do nothing.
    if (manager == nullptr || GetManagerPtrFromTable(kTimeManagerSlot) == nullptr)
        return;
    manager->Update(GetTimeManager().GetCurTime());
}

TreeWindSimulation* TreeWindManager::CreateGlobalSimulation()
{
    TreeWindSimulation* simulation = QuarnNew<TreeWindSimulation>(kMemRenderer);
    // A new simulation starts clean: until it is marked dirty, updates only record the time in it.
    m_Global.push_back(GlobalWind{simulation, false});
    return simulation;
}

TreeWindSimulation* TreeWindManager::CreateLocalSimulation(const AABB& treeBounds)
{
    void* block = m_LocalPool->Allocate(sizeof(LocalWind));
    if (block == nullptr)
        return nullptr;
    LocalWind* local = new (block) LocalWind{treeBounds, TreeWindSimulation(), false};
    m_Local.push_back(local);
    // The result points into the middle of a pool block, so callers must not delete it. The list
    // stores pointers, so it stays valid when m_Local grows or shrinks.
    return &local->simulation;
}

void TreeWindManager::DestroySimulation(TreeWindSimulation* simulation)
{
    for (size_t i = 0; i < m_Global.size(); ++i)
        if (m_Global[i].simulation == simulation)
        {
            QuarnDelete(simulation, kMemRenderer);
            m_Global.erase(m_Global.begin() + i);
            return;
        }
    for (size_t i = 0; i < m_Local.size(); ++i)
        if (&m_Local[i]->simulation == simulation)
        {
            LocalWind* local = m_Local[i];
            m_Local.erase(m_Local.begin() + i);
            local->~LocalWind();
            m_LocalPool->Deallocate(local);
            return;
        }
}

void TreeWindManager::MarkDirty(TreeWindSimulation* simulation)
{
    for (GlobalWind& global : m_Global)
        if (global.simulation == simulation)
            global.dirty = true;
    for (LocalWind* local : m_Local)
        if (&local->simulation == simulation)
            local->dirty = true;
}

void TreeWindManager::MarkAllDirty()
{
    for (GlobalWind& global : m_Global)
        global.dirty = true;
    for (LocalWind* local : m_Local)
        local->dirty = true;
}

Vector3f TreeWindManager::GetDirectionalWind(double time)
{
    // The cache is keyed on the exact time, so a source changed after the first call for a frame
    // counts only once the time changes. The empty box is enough because directional sources
    // ignore bounds.
    if (m_DirectionalWindTime != time)
    {
        m_DirectionalWind = ComputeWindAtPoint(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), kWindSourceDirectional);
        m_DirectionalWindTime = time;
    }
    return m_DirectionalWind;
}

void TreeWindManager::UpdateSimulation(TreeWindSimulation& simulation, bool& dirty, const Vector3f& wind, double time)
{
    if (!dirty)
    {
        // Keeping the time current means the next advance sees one frame of dt, not the whole idle
        // span. Transition start and end times are absolute and are not shifted.
        simulation.SetLastTime(time);
        return;
    }
    const float strength = Magnitude(wind);
    // A calm wind has no usable direction, so the old target direction stays and only the strength
    // fades to 0. Otherwise a wind of (3, 0, 4) becomes direction (0.6, 0, 0.8) with strength 5.
    if (strength <= kCalmWind)
        simulation.SetWindTarget(simulation.GetDirectionTarget(), 0.0f);
    else
        simulation.SetWindTarget(wind / strength, strength);
    simulation.Advance(time);
    dirty = false;
}

void TreeWindManager::Update(double time)
{
    const Vector3f directional = GetDirectionalWind(time);
    for (GlobalWind& global : m_Global)
        UpdateSimulation(*global.simulation, global.dirty, directional, time);
    for (LocalWind* local : m_Local)
    {
        // The walk over the spherical sources is skipped for clean simulations, whose wind value
        // UpdateSimulation never reads.
        const Vector3f wind = local->dirty ? ComputeWindAtPoint(local->bounds, kWindSourceSpherical) + directional
                                           : Vector3f(0.0f, 0.0f, 0.0f);
        UpdateSimulation(local->simulation, local->dirty, wind, time);
    }
    m_LastUpdate = time;
}
