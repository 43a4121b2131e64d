#pragma once
#include "core/math/AABB.h"
#include "core/memory/DynamicArray.h"
#include "render/shaders/FastPropertyName.h"
#include "render/trees/TreeWindSimulation.h"

class MemoryPool;

// The player-loop slot of the wind step.
enum { kTreeWindPlayerLoopSlot = 27 };

// Runs the tree wind simulations once per frame: global simulations driven
// by the directional sources, and local ones (each with one tree's bounds)
// also driven by the spherical sources that reach them. A simulation
// advances only in a frame for which it was marked dirty. Main thread only.
class TreeWindManager
{
public:
    struct GlobalWind
    {
        TreeWindSimulation* simulation;
        bool dirty;
    };
    // One pool block per local simulation.
    struct LocalWind
    {
        AABB bounds;
        TreeWindSimulation simulation;
        bool dirty;
    };

    // Makes the "SpeedTreeLocalWind" pool.
    TreeWindManager();
    ~TreeWindManager();
    TreeWindManager(const TreeWindManager&) = delete;
    TreeWindManager& operator=(const TreeWindManager&) = delete;

    // The wind step of the player loop: Update with the current frame time.
    static void PlayerLoopStep();

    TreeWindSimulation* CreateGlobalSimulation();
    TreeWindSimulation* CreateLocalSimulation(const AABB& treeBounds);
    // Frees a simulation made by this manager (others are ignored).
    void DestroySimulation(TreeWindSimulation* simulation);
    // The next Update sets the simulation's target and advances it.
    void MarkDirty(TreeWindSimulation* simulation);
    void MarkAllDirty();

    void Update(double time);
    // The sum of the directional sources, computed at most once per time.
    Vector3f GetDirectionalWind(double time);

    const dynamic_array<GlobalWind>& GetGlobalWinds() const { return m_Global; }
    const dynamic_array<LocalWind*>& GetLocalWinds() const { return m_Local; }
    const MemoryPool& GetLocalWindPool() const { return *m_LocalPool; }
    double GetLastUpdateTime() const { return m_LastUpdate; }

private:
    void UpdateSimulation(TreeWindSimulation& simulation, bool& dirty, const Vector3f& wind, double time);

    dynamic_array<GlobalWind> m_Global;
    dynamic_array<LocalWind*> m_Local;
    MemoryPool* m_LocalPool;
    Vector3f m_DirectionalWind = Vector3f(0.0f, 0.0f, 0.0f);
    double m_DirectionalWindTime = -1.0;
    double m_LastUpdate = -1.0;
};

// The process-wide manager; null outside the engine's life.
TreeWindManager* GetTreeWindManager();

// The shader property names of the wind model, registered at start-up: one
// per output vector (in output order), then "_ST_WindAnimation" and
// "_WindEnabled".
struct TreeWindShaderNames
{
    FastPropertyName outputs[kTreeWindOutputCount];
    FastPropertyName animation;
    FastPropertyName windEnabled;
};
const TreeWindShaderNames& GetTreeWindShaderNames();
