#pragma once
#include "platform/enlighten/EnlightenData.h"
#include "platform/enlighten/EnlightenInterfaces.h"
#include "platform/enlighten/GeoCore.h"
#include <cstdint>

// The kit's CPU update manager: it holds radiosity systems, probe sets and
// cube maps, lights and environments, runs its own update thread that
// executes commands in order and solves in three parallel phases through the
// host's thread group, and delivers solutions into host memory.
//
// What the solver computes, per output texel of a system: the cosine-weighted
// irradiance of the object's environment cube for the texel's normal, plus
// each light's direct irradiance (Lambert, the light's falloff table, the
// spot cone), plus the texel's emission, times the indirect output scale of
// the worker properties. Output 0 holds that radiance as RGBM of range 5
// (bytes R, G, B, M); output 1 the dominant incoming direction as
// (d * 0.5 + 0.5) in R, G, B with the share of directional light in A. Per
// probe it computes the same lighting as order-0 and order-1 spherical
// harmonics, 12 floats: for R, then G, then B, the coefficients
// (L00, L1-1, L10, L11), i.e. constant, y, z, x. Per cube map it resamples
// the environment into the faces and mip levels of the host's texture. It
// has no bounces between surfaces, no visibility (the visibility data is kept
// and unused) and no temporal coherence (the bounce scale and the coherence
// threshold are kept and unused). Only objects that changed are solved again.
//
// Environment cubes are 6 faces of resolution^2 texels of four floats, faces
// +X, -X, +Y, -Y, +Z, -Z, rows top to bottom. Texel (u, v) of a face, u and v
// in [-1, 1] at texel centres (u along a row, v down the rows), looks along
// +X (1, -v, -u), -X (-1, -v, u), +Y (u, 1, v), -Y (u, -1, -v),
// +Z (u, -v, 1), -Z (-u, -v, -1).
//
// Threads. The update thread is named "EnlightenUpdate". The owning thread
// (the one that calls Update and Release) starts
// the update thread in its first Update and stops it in Release; no other
// thread starts or stops it. So on the owning thread
// CpuWorker::IsUpdateThreadRunning cannot change between a test and the
// command that follows it. Host memory (system outputs, probe outputs, cube
// map faces) is written only inside Update, on the caller's thread: the
// solution of one update is delivered by the next.
namespace Enlighten
{
class CpuWorker;
class CpuSystem;

// The record the update manager is created from; it is copied whole.
struct UpdateManagerProperties
{
    IGpuTextureAllocator* m_GpuTextureAllocator; // cube-map textures; may be null
    uint64_t m_Reserved0;
    int32_t m_IrradianceOutputFormat; // only kTextureFormatRgbm8 is produced
    int32_t m_CubemapOutputFormat;    // asked of the texture allocator
    int32_t m_OutputFormatByteOrder;  // 1: R, G, B, M in memory order
    int32_t m_SolveType;
    int32_t m_Reserved1;
    int32_t m_Reserved2;
    int32_t m_FixedInputLightingWorkspaceSize;
    void* m_StatsProfile;
    IThreadGroup* m_ThreadGroup; // owned by the manager from creation; null runs phases on the update thread
    ILimiter* m_Limiter;
    void* m_ThreadCreationCommand;
    uint64_t m_WorkerThreadAffinity;
    int32_t m_Reserved3;
    bool m_EntireProbeSetSolver;
};

// Solve settings, sent with SetWorkerProperties.
struct UpdateManagerWorkerProperties
{
    int32_t m_UpdateMode;
    float m_IndirectOutputScale; // multiplies every output
    float m_BounceScale;         // kept (no bounces)
    float m_DirectionalityBias;
    float m_TemporalCoherenceThreshold; // kept (no temporal coherence)
    float m_ChangeThreshold;
    float m_ProbeOutputScale;
    uint8_t m_FreezeOutputs;   // 1: nothing is solved
    uint8_t m_Reserved0;
    uint8_t m_UpdateSystems;   // 0: systems are not solved
    uint8_t m_UpdateProbeSets; // 0: probe sets are not solved
    uint8_t m_UpdateCubeMaps;  // 0: cube maps are not solved
    uint8_t m_Reserved1;
};

// A light's distance falloff: 14 values at falling normalised distances
// (kFalloffDistances); the light is multiplied by the value interpolated at
// distance / range, fading linearly from the first value to 0 at distance
// 1 and 0 beyond.
struct LightFalloffTable
{
    enum { kValueCount = 14 };
    static const float kFalloffDistances[kValueCount];
    uint32_t m_Word0;
    uint32_t m_Word1;
    float m_Values[kValueCount];

    // The default: 1 / (1 + 25 d^2) at each distance d, 1 at distance 0.
    LightFalloffTable();
    float Evaluate(float normalisedDistance) const;
};

enum InputLightType
{
    kInputLightSpot = 0,
    kInputLightPoint = 1,
    kInputLightDirectional = 2,
};

struct InputLight
{
    int32_t m_Type; // InputLightType; other values add nothing
    uint8_t m_Enabled;
    float m_Position[4];
    float m_Direction[4]; // the way the light shines
    float m_Colour[4];    // linear; alpha unused
    uint32_t m_Reserved;
    float m_Range;
    float m_ConeAngle;      // spot: full angle in radians; no light outside
    float m_InnerConeAngle; // spot: full angle in radians; full light inside
    const LightFalloffTable* m_FalloffTable; // null: no falloff
};

// A system's albedo and emission input: textures of the albedo size, four
// bytes per texel. Emission is R, G, B / 255 times the emissive scale; alpha
// is coverage. The kit copies the emission when the record reaches it.
struct SystemAlbedoData
{
    uint64_t m_Reserved;
    const uint8_t* m_AlbedoData;
    const uint8_t* m_EmissiveData;
    float m_EmissiveScale;
};

struct RemoveInfo
{
    Geo::GeoGuid m_Guid;
    int32_t m_Flags;
};

struct SystemState;
struct ProbeSetState;
struct CubeMapState;

// Flag word bits of an object.
enum ObjectFlags : uint32_t
{
    kObjectChanged = 1u << 1, // solve again
};

class BaseSystem
{
public:
    virtual ~BaseSystem();
    Geo::GeoGuid GetGuid() const;
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    uint32_t GetFlags() const { return m_Flags; }
    // A different environment marks the system changed.
    void SetEnvironmentGuid(const Geo::GeoGuid& environment);
    // Takes the record, copies the emission and marks the system changed.
    void SetAlbedoData(const SystemAlbedoData& data);
    const SystemAlbedoData& GetAlbedoData() const { return m_AlbedoData; }

    // Destroys the object and frees it through the kit's allocator.
    void Release();
    SystemState* GetSolverState() const { return m_State; }

protected:
    BaseSystem();
    friend class CpuWorker;
    friend struct WorkerState;
    friend class BaseUpdateManager;
    friend class CpuUpdateManagerCommon;
    friend class CpuUpdateManager;
    Geo::GeoGuid m_EnvironmentGuid;
    uint32_t m_Flags;
    SystemAlbedoData m_AlbedoData;
    SystemState* m_State; // the solver's data, made when the system is initialised
};

// A system solved on the CPU. Its outputs (indices 0 to 4; this solver uses 0
// and 1) are host memory it asks for with AllocateOutput when it is created.
class CpuSystem : public BaseSystem
{
public:
    enum { kOutputCount = 5 };
    CpuSystem();
    ~CpuSystem() override;
    // Where to write output i. The default is memory of the kit's allocator,
    // output width x 4 bytes per row.
    virtual void* AllocateOutput(int32_t output);
    virtual void* GetOutputPointer(int32_t output);
    virtual int32_t GetOutputPitch(int32_t output);
    virtual void SetOutputUpdated(int32_t output, int32_t value);
    // Called after every delivery that set an output updated.
    virtual void CommitOutputs();

    int32_t GetOutputWidth() const;
    int32_t GetOutputHeight() const;

private:
    void* m_KitOutputs[kOutputCount];
    int32_t m_KitPitches[kOutputCount];
    int32_t m_KitUpdated[kOutputCount];
};

class BaseProbeSet
{
public:
    ~BaseProbeSet();
    Geo::GeoGuid GetGuid() const;
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    void SetEnvironmentGuid(const Geo::GeoGuid& environment);
    int32_t GetProbeCount() const;
    void Release();
    ProbeSetState* GetSolverState() const { return m_State; }
    float* GetOutput() const { return m_Output; }

private:
    friend class CpuWorker;
    friend struct WorkerState;
    friend class BaseUpdateManager;
    friend class CpuUpdateManagerCommon;
    friend class CpuUpdateManager;
    BaseProbeSet() = default;
    Geo::GeoGuid m_EnvironmentGuid{};
    float* m_Output = nullptr; // 12 floats per probe, host memory
    ProbeSetState* m_State = nullptr;
};

class BaseCubeMap
{
public:
    ~BaseCubeMap();
    Geo::GeoGuid GetGuid() const;
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    void SetEnvironmentGuid(const Geo::GeoGuid& environment);
    // The host texture, or null when the allocator gave none or refused its format.
    IGpuTexture* GetGpuTexture() const { return m_Texture; }
    void Release();
    CubeMapState* GetSolverState() const { return m_State; }

private:
    friend class CpuWorker;
    friend struct WorkerState;
    friend class BaseUpdateManager;
    friend class CpuUpdateManagerCommon;
    friend class CpuUpdateManager;
    BaseCubeMap() = default;
    Geo::GeoGuid m_EnvironmentGuid{};
    IGpuTexture* m_Texture = nullptr; // owned
    CubeMapState* m_State = nullptr;
};

// A command the update thread executes in order. Commands are copied into the
// worker's queue with Clone.
class Command
{
public:
    virtual ~Command() {}
    virtual void Execute(CpuWorker& worker) const = 0;
    virtual Command* Clone() const = 0;
    virtual const char* GetName() const = 0;
};

// Calls a setter of the object with the target GUID; nothing when the kit
// holds no such object.
template<class ObjectType, class ParameterType>
class SetParameterCommand : public Command
{
public:
    typedef void (ObjectType::*Setter)(const ParameterType&);
    SetParameterCommand(const Geo::GeoGuid& target, Setter setter, const ParameterType& value)
        : m_Target(target), m_Setter(setter), m_Value(value) {}
    void Execute(CpuWorker& worker) const override;
    Command* Clone() const override { return new SetParameterCommand(*this); }
    const char* GetName() const override { return "SetParameterCommand"; }

private:
    Geo::GeoGuid m_Target;
    Setter m_Setter;
    ParameterType m_Value;
};

// Completes when the update thread reaches it: every earlier command has run.
class FlushCommand : public Command
{
public:
    struct Signal;
    explicit FlushCommand(Signal* signal) : m_Signal(signal) {}
    void Execute(CpuWorker& worker) const override;
    Command* Clone() const override { return new FlushCommand(*this); }
    const char* GetName() const override { return "FlushCommand"; }

private:
    Signal* m_Signal;
};

struct WorkerState;

// The update manager's worker: the objects, lights and environments, the
// command queue, the update thread and the solver.
class CpuWorker
{
public:
    // The owning thread's view; see the threading note at the top.
    bool IsUpdateThreadRunning() const;
    // Copies the command to the end of the queue (the update thread executes it).
    void EnqueueCommand(const Command& command);
    // Sets the wake-up event (value 1) so that the update thread looks at its queue.
    void SetWakeEvent(int32_t value);
    // Executes a command at once on the calling thread (with the thread stopped).
    void ExecuteCommand(const Command& command);

    // Lookups by GUID, for commands.
    BaseSystem* FindSystem(const Geo::GeoGuid& guid) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& guid) const;
    BaseCubeMap* FindCubeMap(const Geo::GeoGuid& guid) const;
    BaseSystem* Find(const Geo::GeoGuid& guid, BaseSystem*) const { return FindSystem(guid); }
    BaseProbeSet* Find(const Geo::GeoGuid& guid, BaseProbeSet*) const { return FindProbeSet(guid); }
    BaseCubeMap* Find(const Geo::GeoGuid& guid, BaseCubeMap*) const { return FindCubeMap(guid); }

    WorkerState& GetState() const { return *m_State; }

private:
    friend class BaseUpdateManager;
    friend struct WorkerState;
    explicit CpuWorker(WorkerState* state) : m_State(state) {}
    WorkerState* m_State;
};

template<class ObjectType, class ParameterType>
void SetParameterCommand<ObjectType, ParameterType>::Execute(CpuWorker& worker) const
{
    if (ObjectType* object = worker.Find(m_Target, static_cast<ObjectType*>(nullptr)))
        (object->*m_Setter)(m_Value);
}

class IUpdateManager : public Geo::IGeoReleasable
{
public:
    // Runs one update: starts the update thread on first use, delivers the
    // last finished solution into host memory and asks for the next.
    virtual void Update() = 0;
    // Blocks until every command queued before has run.
    virtual void FlushCommands() = 0;
    // Frees objects removed from the kit that are waiting to be freed.
    virtual void ReleaseHeldObjects() = 0;
    // The same, then resets the worker: lights, environments and the command
    // log remain, counters of updates and solves restart.
    virtual void ReleaseHeldObjectsAndResetWorker() = 0;
    virtual bool HasSystem(const Geo::GeoGuid& guid) const = 0;
    virtual bool HasProbeSet(const Geo::GeoGuid& guid) const = 0;
    virtual bool HasCubeMap(const Geo::GeoGuid& guid) const = 0;
    // A new object, not yet in the kit; null when the core is missing or not
    // this solver's, or memory ran out.
    virtual BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* inputWorkspace,
                                       const void* visibilityData, int32_t flags) = 0;
    virtual BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const void* visibility,
                                           const void* interpolation, int32_t shOrder, float* output) = 0;
    virtual BaseCubeMap* AllocateCubeMap(const RadCubeMapCore* core, const void* visibility, int32_t flags,
                                         const float transform[16]) = 0;
    // Queues the properties; false when refused.
    virtual bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties) = 0;
    // Queue additions; false when refused (the object stays the caller's).
    virtual bool EnqueueAddSystem(BaseSystem* system) = 0;
    virtual bool EnqueueAddProbeSet(BaseProbeSet* probeSet) = 0;
    virtual bool EnqueueAddCubeMap(BaseCubeMap* cubeMap) = 0;
    virtual void EnqueueRemoveSystem(const RemoveInfo& info) = 0;
    virtual void EnqueueRemoveProbeSet(const RemoveInfo& info) = 0;
    virtual void EnqueueRemoveCubeMap(const RemoveInfo& info) = 0;
    virtual void EnqueueRemoveLight(const Geo::GeoGuid& guid) = 0;
    // Adds or changes a light; the falloff table is copied.
    virtual void EnqueueUpdateLight(const Geo::GeoGuid& guid, const InputLight& light, int32_t enabled,
                                    int32_t reserved0, int32_t reserved1, int32_t visible) = 0;
    // New lighting for an environment; the buffer is copied.
    virtual void EnqueueUpdateEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* buffer) = 0;
    // Marks the environment's users changed and destroys the environment.
    virtual void EnqueueRemoveEnvironment(const Geo::GeoGuid& guid) = 0;
    virtual void EnqueueInvalidateAll() = 0;
    // Remaining solves of every object; -1 is no limit, 0 stops solving.
    virtual void EnqueueSetUpdateCounter(int32_t counter) = 0;
    virtual CpuWorker* GetWorker() = 0;
};

class BaseUpdateManager : public IUpdateManager
{
public:
    bool HasSystem(const Geo::GeoGuid& guid) const override;
    bool HasProbeSet(const Geo::GeoGuid& guid) const override;
    bool HasCubeMap(const Geo::GeoGuid& guid) const override;
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const void* visibility, const void* interpolation,
                                   int32_t shOrder, float* output) override;
    BaseCubeMap* AllocateCubeMap(const RadCubeMapCore* core, const void* visibility, int32_t flags,
                                 const float transform[16]) override;
    bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties) override;
    bool EnqueueAddSystem(BaseSystem* system) override;
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet) override;
    bool EnqueueAddCubeMap(BaseCubeMap* cubeMap) override;
    void EnqueueRemoveSystem(const RemoveInfo& info) override;
    void EnqueueRemoveProbeSet(const RemoveInfo& info) override;
    void EnqueueRemoveCubeMap(const RemoveInfo& info) override;
    void EnqueueRemoveLight(const Geo::GeoGuid& guid) override;
    void EnqueueUpdateLight(const Geo::GeoGuid& guid, const InputLight& light, int32_t enabled, int32_t reserved0,
                            int32_t reserved1, int32_t visible) override;
    void EnqueueUpdateEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* buffer) override;
    void EnqueueRemoveEnvironment(const Geo::GeoGuid& guid) override;
    void EnqueueInvalidateAll() override;
    void EnqueueSetUpdateCounter(int32_t counter) override;
    CpuWorker* GetWorker() override { return &m_Worker; }

protected:
    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    ~BaseUpdateManager() override;
    // Queues the command while the update thread runs, else executes it now.
    void Submit(const Command& command);
    const UpdateManagerProperties& GetProperties() const;

    CpuWorker m_Worker;
};

class CpuUpdateManagerCommon : public BaseUpdateManager
{
public:
    void ReleaseHeldObjects() override;
    void ReleaseHeldObjectsAndResetWorker() override;

protected:
    explicit CpuUpdateManagerCommon(const UpdateManagerProperties& properties) : BaseUpdateManager(properties) {}
    // Writes finished solutions into host memory (caller's thread).
    void DeliverSolutions();
};

class CpuUpdateManager : public CpuUpdateManagerCommon
{
public:
    BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* inputWorkspace,
                               const void* visibilityData, int32_t flags) override;

protected:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties) : CpuUpdateManagerCommon(properties) {}
    // The system factory: a new, uninitialised system in the kit's memory, or
    // null. The kit's own makes a CpuSystem.
    virtual CpuSystem* CreateSystem();
};

class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    // The third argument is the kit's and must be null.
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* reserved);
    ~MultithreadCpuUpdateManager() override;
    // Stops the update thread (owning thread only), frees every object, the
    // worker and the thread group (through its Release), then this manager
    // through the kit's allocator.
    void Release() override;
    void Update() override;
    void FlushCommands() override;
};

// Makes a manager in the kit's memory; null when the allocation fails.
MultithreadCpuUpdateManager* CreateMultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
} // namespace Enlighten
