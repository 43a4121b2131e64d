/*
 * Turns host calls into commands that change the worker's tables of systems, probe sets, cube
 * maps, lights and environments. Submit runs a command inline while there is no update thread, and
 * otherwise queues it for that thread, which takes commands first in, first out. The thread starts
 * at the first Update, and each Update queues one solve pass. m_QueueLock guards the queue with
 * its wake and quit flags, while m_Lock guards the tables, logs and counters. An object taken out
 * of a table moves to a held list, to be released by ReleaseHeldObjects or the manager's
 * destructor.
 */
#include "platform/enlighten/EnlightenUpdateManager.h"
#include "platform/enlighten/EnlightenWorker.h"
#include <cmath>
#include <cstring>
#include <new>
#include <pthread.h>

namespace Enlighten
{
// ---------------------------------------------------------------- falloff

const float LightFalloffTable::kFalloffDistances[kValueCount] = {
    0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
    0.21821789f, 0.18898223f, 0.1611646f, 0.13363062f, 0.10482848f, 0.07142857f, 0.0f};

// Samples 1 / (1 + 25 d^2) at the fixed distances, which run from far to near, so the values rise
// with k. For d = 0.25 that is 1 / 2.5625, about 0.39, and for the last distance, 0, it is exactly
// 1.
LightFalloffTable::LightFalloffTable() : m_Word0(1), m_Word1(0)
{
    for (int k = 0; k < kValueCount; ++k)
    {
        float d = kFalloffDistances[k];
        m_Values[k] = 1.0f / (1.0f + 25.0f * d * d);
    }
}

// Maps a distance t, as a fraction of the light's range, to an attenuation between 1 and 0 by
// interpolating the samples linearly.
float LightFalloffTable::Evaluate(float t) const
{
    // Written as a negation so that a NaN also ends here and yields 0, along with t at or beyond
    // 1.
    if (!(t < 1.0f))
        return 0.0f;
    if (t <= 0.0f)
        return m_Values[kValueCount - 1];
    // Past the farthest sample the curve is replaced by a straight ramp that reaches 0 at t = 1.
    // It starts at m_Values[0], so there is no step where the two meet. At t = 0.84 it gives about
    // half of that value.
    if (t >= kFalloffDistances[0])
        return m_Values[0] * (1.0f - t) / (1.0f - kFalloffDistances[0]);
    for (int k = 0; k + 1 < kValueCount; ++k)
    {
        float far = kFalloffDistances[k], near = kFalloffDistances[k + 1];
        if (t <= far && t >= near)
        {
            // s is 0 at the far sample and 1 at the near one. For t = 0.2679, halfway between
            // 0.2857 and 0.25, s is 0.5 and the result is about 0.36, the mean of 0.329 and 0.390.
            float s = (far - t) / (far - near);
            return m_Values[k] + (m_Values[k + 1] - m_Values[k]) * s;
        }
    }
    return m_Values[kValueCount - 1];
}

// ---------------------------------------------------------------- objects

BaseSystem::BaseSystem() : m_EnvironmentGuid{}, m_Flags(0), m_AlbedoData{}, m_State(nullptr) {}

BaseSystem::~BaseSystem()
{
    delete m_State;
    m_State = nullptr;
}

// Yields a zero GUID until a state with a core is attached, which AllocateSystem does.
Geo::GeoGuid BaseSystem::GetGuid() const
{
    return m_State != nullptr && m_State->m_Core != nullptr ? m_State->m_Core->GetGuid() : Geo::GeoGuid{};
}

void BaseSystem::SetEnvironmentGuid(const Geo::GeoGuid& environment)
{
    // Setting the same environment again must not flag the system, or a host that repeats the call
    // would mark it changed each time.
    if (environment == m_EnvironmentGuid)
        return;
    m_EnvironmentGuid = environment;
    m_Flags |= kObjectChanged;
}

// Stores the albedo data and expands its emissive texels into m_Emission, three floats for each
// albedo texel. Without a state there is no texel count, so only the data and the flag are kept.
void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    m_AlbedoData = data;
    m_Flags |= kObjectChanged;
    if (m_State == nullptr)
        return;
    SystemState& s = *m_State;
    // Zeroing comes before the null test, so passing data without emissive texels switches off
    // emission left from an earlier call.
    s.m_Emission.assign(static_cast<size_t>(s.m_AlbedoWidth) * s.m_AlbedoHeight * 3, 0.0f);
    if (data.m_EmissiveData == nullptr)
        return;
    const float scale = data.m_EmissiveScale / 255.0f;
    // The source has four components per texel and the fourth is skipped. With m_EmissiveScale 2,
    // a component of 51 becomes 51 * 2 / 255 = 0.4. The source must hold four components for each
    // of the m_AlbedoWidth * m_AlbedoHeight texels.
    for (size_t t = 0; t < s.m_Emission.size() / 3; ++t)
        for (int c = 0; c < 3; ++c)
            s.m_Emission[3 * t + c] = data.m_EmissiveData[4 * t + c] * scale;
}

// CreateSystem builds the object with placement new in memory from Geo::AllocAligned, so it is
// destroyed by hand and given back to Geo; a plain delete would use the wrong allocator. The
// pointer is dead after this call.
void BaseSystem::Release()
{
    this->~BaseSystem();
    Geo::Free(this);
}

CpuSystem::CpuSystem() : m_KitOutputs{}, m_KitPitches{}, m_KitUpdated{} {}

CpuSystem::~CpuSystem()
{
    for (void*& output : m_KitOutputs)
    {
        Geo::Free(output);
        output = nullptr;
    }
}

int32_t CpuSystem::GetOutputWidth() const { return m_State != nullptr ? m_State->m_Width : 0; }
int32_t CpuSystem::GetOutputHeight() const { return m_State != nullptr ? m_State->m_Height : 0; }

// Creates the output buffer on first use and returns the same one afterwards. A bad index, a
// missing state or a failed allocation gives null. At 4 bytes a texel, a 64 by 32 system takes
// 8192 bytes with a pitch of 256.
void* CpuSystem::AllocateOutput(int32_t output)
{
    if (output < 0 || output >= kOutputCount || m_State == nullptr)
        return nullptr;
    if (m_KitOutputs[output] == nullptr)
    {
        size_t bytes = static_cast<size_t>(GetOutputWidth()) * GetOutputHeight() * 4;
        m_KitOutputs[output] = Geo::AllocAligned(bytes, 16, "CpuSystem output");
        // Zeroed so that a reader sees black texels, not leftover memory, before something is
        // written.
        if (m_KitOutputs[output] != nullptr)
            std::memset(m_KitOutputs[output], 0, bytes);
        m_KitPitches[output] = GetOutputWidth() * 4;
    }
    return m_KitOutputs[output];
}

// Never allocates: an output that AllocateOutput has not created comes back as null.
void* CpuSystem::GetOutputPointer(int32_t output)
{
    return output >= 0 && output < kOutputCount ? m_KitOutputs[output] : nullptr;
}

int32_t CpuSystem::GetOutputPitch(int32_t output)
{
    return output >= 0 && output < kOutputCount ? m_KitPitches[output] : 0;
}

void CpuSystem::SetOutputUpdated(int32_t output, int32_t value)
{
    if (output >= 0 && output < kOutputCount)
        m_KitUpdated[output] = value;
}

// Clears the updated marks of all outputs at once, while the buffers and their contents stay.
void CpuSystem::CommitOutputs()
{
    for (int32_t& updated : m_KitUpdated)
        updated = 0;
}

// The core belongs to the caller and is not freed here. GetGuid reads it unchecked, since
// AllocateProbeSet attaches a state only together with a core that is not null.
BaseProbeSet::~BaseProbeSet() { delete m_State; }
Geo::GeoGuid BaseProbeSet::GetGuid() const { return m_State != nullptr ? m_State->m_Core->GetGuid() : Geo::GeoGuid{}; }
int32_t BaseProbeSet::GetProbeCount() const { return m_State != nullptr ? m_State->m_ProbeCount : 0; }

// The changed mark lives in the state, so without one just the GUID is stored. Nothing is lost by
// that, as EnqueueAddProbeSet marks the set when it enters the table.
void BaseProbeSet::SetEnvironmentGuid(const Geo::GeoGuid& environment)
{
    if (environment != m_EnvironmentGuid && m_State != nullptr)
        m_State->m_Changed = true;
    m_EnvironmentGuid = environment;
}

void BaseProbeSet::Release()
{
    this->~BaseProbeSet();
    Geo::Free(this);
}

BaseCubeMap::~BaseCubeMap()
{
    // The cube map owns the texture that AllocateCubeMap gave it and hands it back here.
    if (m_Texture != nullptr)
        m_Texture->Release();
    m_Texture = nullptr;
    delete m_State;
}

Geo::GeoGuid BaseCubeMap::GetGuid() const { return m_State != nullptr ? m_State->m_Core->GetGuid() : Geo::GeoGuid{}; }

// Works as for a probe set, but also tells the texture's updater, where there is one, that the
// cube map was marked.
void BaseCubeMap::SetEnvironmentGuid(const Geo::GeoGuid& environment)
{
    if (environment != m_EnvironmentGuid && m_State != nullptr)
    {
        m_State->m_Changed = true;
        if (m_Texture != nullptr && m_Texture->GetTextureUpdater() != nullptr)
            m_Texture->GetTextureUpdater()->OnMarkedChanged();
    }
    m_EnvironmentGuid = environment;
}

void BaseCubeMap::Release()
{
    this->~BaseCubeMap();
    Geo::Free(this);
}

// ---------------------------------------------------------------- commands

struct FlushCommand::Signal
{
    std::mutex m_Lock;
    std::condition_variable m_Done;
    // Serves as the wait condition: it covers spurious wake-ups and the case where the command
    // runs before the caller starts to wait.
    bool m_Finished = false;
};

void FlushCommand::Execute(CpuWorker&) const
{
    if (m_Signal == nullptr)
        return;
    // The notification is sent while the signal's lock is held. The signal lives on the stack of
    // FlushCommands, which cannot return from its wait until this guard is gone, so m_Done still
    // exists when it is notified.
    std::lock_guard<std::mutex> guard(m_Signal->m_Lock);
    m_Signal->m_Finished = true;
    m_Signal->m_Done.notify_all();
}

namespace
{
// Commands of the manager's own operations. Each runs under the worker's lock.
class LambdaCommand : public Command
{
public:
    LambdaCommand(const char* name, std::function<void(WorkerState&)> body) : m_Name(name), m_Body(std::move(body)) {}
    void Execute(CpuWorker& worker) const override { m_Body(worker.GetState()); }
    // Copies the function with everything it captured. Captures must therefore be values, or
    // pointers that stay good until the command runs, never references to the arguments of the
    // call that queued it.
    Command* Clone() const override { return new LambdaCommand(*this); }
    const char* GetName() const override { return m_Name; }

private:
    // Not copied, so the name must outlive the command; the callers here pass string literals.
    const char* m_Name;
    std::function<void(WorkerState&)> m_Body;
};

// A solve pass; the update thread runs it outside the lock (see Solve). It
// holds nothing, so every queued one is the same object (one update a frame
// then allocates nothing): DeleteCommand leaves it alone.
class UpdateCommand : public Command
{
public:
    void Execute(CpuWorker& worker) const override { worker.GetState().Solve(); }
    Command* Clone() const override;
    const char* GetName() const override { return "UpdateCommand"; }
};

UpdateCommand s_QueuedUpdateCommand;

Command* UpdateCommand::Clone() const { return &s_QueuedUpdateCommand; }

// Frees a command taken off the queue.
void DeleteCommand(Command* command)
{
    // The shared object has static storage, so deleting it would be undefined behaviour. Whatever
    // takes a command off the queue must free it through this function.
    if (command != &s_QueuedUpdateCommand)
        delete command;
}

// Keeps the table ascending by GUID, which the binary search in TakeFromTable depends on. It does
// not look for duplicates, so callers first take out an entry with the same GUID.
template<class T>
void InsertSorted(GuidTable<T>& table, const Geo::GeoGuid& guid, T* object)
{
    auto it = std::lower_bound(table.begin(), table.end(), guid,
                               [](const std::pair<Geo::GeoGuid, T*>& e, const Geo::GeoGuid& g) { return e.first < g; });
    table.insert(it, std::make_pair(guid, object));
}

// Moves the object with the GUID out of the table; null when absent.
template<class T>
T* TakeFromTable(GuidTable<T>& table, const Geo::GeoGuid& guid)
{
    auto it = std::lower_bound(table.begin(), table.end(), guid,
                               [](const std::pair<Geo::GeoGuid, T*>& e, const Geo::GeoGuid& g) { return e.first < g; });
    // lower_bound returns the first entry that is not less than the GUID, which may be a
    // different, larger one, so equality still has to be tested.
    if (it == table.end() || it->first != guid)
        return nullptr;
    T* object = it->second;
    table.erase(it);
    return object;
}
} // namespace

// ---------------------------------------------------------------- worker

bool CpuWorker::IsUpdateThreadRunning() const { return m_State->m_Running.load(); }

// Queues a clone, so the caller's command may be a temporary. This does not wake the update
// thread; a call to SetWakeEvent(1) has to follow, as in Submit.
void CpuWorker::EnqueueCommand(const Command& command)
{
    Command* copy = command.Clone();
    std::lock_guard<std::mutex> guard(m_State->m_QueueLock);
    m_State->m_Queue.push_back(copy);
}

// The flag changes under the queue lock, because the thread tests it under that lock. Without it,
// a wake-up could fall between the thread's test and its sleep and be missed.
void CpuWorker::SetWakeEvent(int32_t value)
{
    std::lock_guard<std::mutex> guard(m_State->m_QueueLock);
    m_State->m_WakeEvent = value != 0;
    if (m_State->m_WakeEvent)
        m_State->m_Wake.notify_all();
}

void CpuWorker::ExecuteCommand(const Command& command) { m_State->RunCommand(command); }

// The three lookups take no lock. The caller must hold m_Lock for the search and for as long as it
// uses the result, or a command could move the object out of the table meanwhile.
BaseSystem* CpuWorker::FindSystem(const Geo::GeoGuid& guid) const { return FindInTable(m_State->m_Systems, guid); }
BaseProbeSet* CpuWorker::FindProbeSet(const Geo::GeoGuid& guid) const { return FindInTable(m_State->m_ProbeSets, guid); }
BaseCubeMap* CpuWorker::FindCubeMap(const Geo::GeoGuid& guid) const { return FindInTable(m_State->m_CubeMaps, guid); }

// The single path by which commands run, whether from the queue or inline. All but the solve pass
// are logged and executed with m_Lock held, so a command body must not lock it again: the mutex is
// not recursive.
void WorkerState::RunCommand(const Command& command)
{
    if (dynamic_cast<const UpdateCommand*>(&command) != nullptr)
    {
        command.Execute(m_Worker);
        return;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Log.push_back(command.GetName());
    command.Execute(m_Worker);
}

void WorkerState::StartUpdateThread()
{
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        // Resets a quit request left by an earlier stop, otherwise a restarted thread would end as
        // soon as its queue was empty.
        m_Quit = false;
    }
    // Set before the thread exists, so a Submit that follows on this thread queues its command and
    // does not run it beside the new thread.
    m_Running.store(true);
    m_Thread = std::thread([this] { UpdateThreadMain(); });
}

void WorkerState::StopUpdateThread()
{
    // Makes a second stop harmless. That happens on each teardown of the multithreaded manager,
    // whose destructor stops the thread before the base destructor does so again.
    if (!m_Running.load())
        return;
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_Quit = true;
        m_Wake.notify_all();
    }
    m_Thread.join();
    // Cleared only after the join. The thread may still be working through the queue until then,
    // and an inline Submit would overtake the commands left there.
    m_Running.store(false);
}

void WorkerState::UpdateThreadMain()
{
    // Linux limits a thread name to 15 characters plus the terminator, and this one uses all 15. A
    // longer name would be rejected and not set.
    pthread_setname_np(pthread_self(), "EnlightenUpdate");
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->StartThreads(this);
    for (;;)
    {
        Command* command = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_QueueLock);
            // Sleeps until there is work and the wake flag is set, or until a stop is requested.
            // The quit flag alone does not end the loop: commands still queued are run first, and
            // the thread leaves once the queue is empty.
            m_Wake.wait(lock, [this] { return (m_WakeEvent && !m_Queue.empty()) || m_Quit; });
            if (m_Queue.empty())
            {
                if (m_Quit)
                    break;
                m_WakeEvent = false;
                continue;
            }
            command = m_Queue.front();
            m_Queue.pop_front();
        }
        // Runs after the queue lock is released, so other threads can go on queueing during a long
        // solve pass.
        RunCommand(*command);
        DeleteCommand(command);
    }
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->StopThreads();
}

// The caller must hold m_Lock; the commands that use this already do. It covers objects in the
// tables, not held ones. The states are used unchecked because objects without one are refused on
// entry.
void WorkerState::MarkAllChanged()
{
    for (auto& entry : m_Systems)
        entry.second->m_Flags |= kObjectChanged;
    for (auto& entry : m_ProbeSets)
        entry.second->m_State->m_Changed = true;
    for (auto& entry : m_CubeMaps)
        entry.second->m_State->m_Changed = true;
}

// Called once the update thread has stopped, so no solve pass can be using the objects. The lists
// are emptied under the lock, and the objects are released after it is dropped.
void WorkerState::DestroyAll()
{
    std::vector<BaseSystem*> systems;
    std::vector<BaseProbeSet*> probeSets;
    std::vector<BaseCubeMap*> cubeMaps;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (auto& e : m_Systems) systems.push_back(e.second);
        for (auto& e : m_ProbeSets) probeSets.push_back(e.second);
        for (auto& e : m_CubeMaps) cubeMaps.push_back(e.second);
        systems.insert(systems.end(), m_HeldSystems.begin(), m_HeldSystems.end());
        probeSets.insert(probeSets.end(), m_HeldProbeSets.begin(), m_HeldProbeSets.end());
        cubeMaps.insert(cubeMaps.end(), m_HeldCubeMaps.begin(), m_HeldCubeMaps.end());
        m_Systems.clear(); m_ProbeSets.clear(); m_CubeMaps.clear();
        m_HeldSystems.clear(); m_HeldProbeSets.clear(); m_HeldCubeMaps.clear();
    }
    for (BaseSystem* s : systems) s->Release();
    for (BaseProbeSet* p : probeSets) p->Release();
    for (BaseCubeMap* c : cubeMaps) c->Release();
    std::lock_guard<std::mutex> guard(m_QueueLock);
    for (Command* command : m_Queue)
        DeleteCommand(command);
    m_Queue.clear();
}

// ---------------------------------------------------------------- managers

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties)
    : m_Worker((new WorkerState(properties))->m_Worker)
{
}

// The order matters. The thread must end before its objects go, the thread group is used by the
// thread until the join, and the state holds the locks and lists that the earlier steps work on,
// so it is deleted last.
BaseUpdateManager::~BaseUpdateManager()
{
    WorkerState* state = &m_Worker.GetState();
    state->StopUpdateThread();
    state->DestroyAll();
    if (state->m_Properties.m_ThreadGroup != nullptr)
        state->m_Properties.m_ThreadGroup->Release();
    delete state;
}

const UpdateManagerProperties& BaseUpdateManager::GetProperties() const { return m_Worker.GetState().m_Properties; }

// Before the first Update a command takes effect before this returns; after it, the command takes
// effect some time later on the update thread. Callers must not hold m_Lock, since the inline path
// locks it.
void BaseUpdateManager::Submit(const Command& command)
{
    if (m_Worker.IsUpdateThreadRunning())
    {
        m_Worker.EnqueueCommand(command);
        m_Worker.SetWakeEvent(1);
    }
    else
    {
        m_Worker.ExecuteCommand(command);
    }
}

// Answers for commands that have already run. A system whose add is still queued is not found yet,
// and one that was moved to the held list no longer counts.
bool BaseUpdateManager::HasSystem(const Geo::GeoGuid& guid) const
{
    std::lock_guard<std::mutex> guard(m_Worker.GetState().m_Lock);
    return m_Worker.FindSystem(guid) != nullptr;
}

bool BaseUpdateManager::HasProbeSet(const Geo::GeoGuid& guid) const
{
    std::lock_guard<std::mutex> guard(m_Worker.GetState().m_Lock);
    return m_Worker.FindProbeSet(guid) != nullptr;
}

bool BaseUpdateManager::HasCubeMap(const Geo::GeoGuid& guid) const
{
    std::lock_guard<std::mutex> guard(m_Worker.GetState().m_Lock);
    return m_Worker.FindCubeMap(guid) != nullptr;
}

// Checks the core, then builds a probe set around it. The core and the output pointer are kept,
// not copied, so both must outlive the probe set. The set is not in any table until
// EnqueueAddProbeSet.
BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, const void*, const void*, int32_t,
                                                  float* output)
{
    if (core == nullptr || !core->HasSignature() || core->GetProbeCount() < 0)
        return nullptr;
    const int32_t count = core->GetProbeCount();
    const DataBlock& positions = core->m_Blocks[0];
    // Each position takes 12 bytes. Ten probes need 120, and a block of 119 gives 119 / 12 = 9 and
    // is refused. Dividing the length avoids an overflow in count * 12. A core with no probes may
    // lack the block.
    if (count > 0 && (positions.m_Data == nullptr || positions.m_Length / 12 < count))
        return nullptr;
    void* memory = Geo::AllocAligned(sizeof(BaseProbeSet), alignof(BaseProbeSet), "BaseProbeSet");
    if (memory == nullptr)
        return nullptr;
    BaseProbeSet* probeSet = new (memory) BaseProbeSet();
    probeSet->m_State = new ProbeSetState();
    probeSet->m_State->m_Core = core;
    probeSet->m_State->m_ProbeCount = count;
    probeSet->m_Output = output;
    return probeSet;
}

// Accepts face resolutions from 1 to 4096 and keeps a pointer to the core. A texture is optional:
// with no allocator, or when none can be used, the cube map is still returned, with a null
// m_Texture.
BaseCubeMap* BaseUpdateManager::AllocateCubeMap(const RadCubeMapCore* core, const void*, int32_t, const float*)
{
    if (core == nullptr || !core->HasSignature() || core->GetFaceResolution() <= 0 || core->GetFaceResolution() > 4096)
        return nullptr;
    void* memory = Geo::AllocAligned(sizeof(BaseCubeMap), alignof(BaseCubeMap), "BaseCubeMap");
    if (memory == nullptr)
        return nullptr;
    BaseCubeMap* cubeMap = new (memory) BaseCubeMap();
    cubeMap->m_State = new CubeMapState();
    CubeMapState& s = *cubeMap->m_State;
    s.m_Core = core;
    s.m_Resolution = core->GetFaceResolution();
    s.m_Format = GetProperties().m_CubemapOutputFormat;
    if (IGpuTextureAllocator* allocator = GetProperties().m_GpuTextureAllocator)
    {
        IGpuTexture* texture = allocator->CreateCubeMapTexture(s.m_Resolution, s.m_Format);
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetTextureUpdater() : nullptr;
        if (texture != nullptr && (updater == nullptr || !updater->IsFormat(s.m_Format)))
        {
            // This is the caller's thread, so the message list needs the lock that the update
            // thread and the test getters also use.
            std::lock_guard<std::mutex> guard(m_Worker.GetState().m_Lock);
            m_Worker.GetState().m_Messages.push_back("SetGpuTexture: incompatible cube map texture format");
            texture->Release();
            texture = nullptr;
        }
        if (texture != nullptr)
        {
            int32_t mips = texture->GetTextureUpdater()->GetMipCount();
            // A count of zero or less is raised to 1, so the base level is always counted.
            s.m_MipCount = mips < 1 ? 1 : mips;
        }
        cubeMap->m_Texture = texture;
    }
    return cubeMap;
}

// A return of true means the change was submitted, not yet applied. The new properties replace the
// old ones whole, and everything is marked changed since they may affect any object.
bool BaseUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    if (m_Worker.GetState().m_RefuseWorkerProperties.load())
        return false;
    Submit(LambdaCommand("SetWorkerPropertiesCommand", [properties](WorkerState& s) {
        s.m_WorkerProperties = properties;
        s.m_HasWorkerProperties = true;
        s.MarkAllChanged();
    }));
    return true;
}

// After true the manager owns the system and will release it; after false it keeps no reference
// and the system stays with the caller. Only the pointer is captured, so the system must stay
// alive until the command runs.
bool BaseUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    if (system == nullptr || system->m_State == nullptr || m_Worker.GetState().m_RefuseAdditions.load())
        return false;
    Submit(LambdaCommand("AddSystemCommand", [system](WorkerState& s) {
        Geo::GeoGuid guid = system->GetGuid();
        // A system with the same GUID is replaced, not duplicated. The old one is held, so its
        // Release happens on the thread that calls ReleaseHeldObjects.
        if (BaseSystem* old = TakeFromTable(s.m_Systems, guid))
            s.m_HeldSystems.push_back(old);
        system->m_Flags |= kObjectChanged;
        InsertSorted(s.m_Systems, guid, system);
    }));
    return true;
}

bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr || probeSet->m_State == nullptr || m_Worker.GetState().m_RefuseAdditions.load())
        return false;
    Submit(LambdaCommand("AddProbeSetCommand", [probeSet](WorkerState& s) {
        Geo::GeoGuid guid = probeSet->GetGuid();
        if (BaseProbeSet* old = TakeFromTable(s.m_ProbeSets, guid))
            s.m_HeldProbeSets.push_back(old);
        // The set is marked on entry even if its flag was clear, as it has not been solved with
        // this worker's lights and environments.
        probeSet->m_State->m_Changed = true;
        InsertSorted(s.m_ProbeSets, guid, probeSet);
    }));
    return true;
}

bool BaseUpdateManager::EnqueueAddCubeMap(BaseCubeMap* cubeMap)
{
    if (cubeMap == nullptr || cubeMap->m_State == nullptr || m_Worker.GetState().m_RefuseAdditions.load())
        return false;
    Submit(LambdaCommand("AddCubeMapCommand", [cubeMap](WorkerState& s) {
        Geo::GeoGuid guid = cubeMap->GetGuid();
        if (BaseCubeMap* old = TakeFromTable(s.m_CubeMaps, guid))
            s.m_HeldCubeMaps.push_back(old);
        cubeMap->m_State->m_Changed = true;
        InsertSorted(s.m_CubeMaps, guid, cubeMap);
    }));
    return true;
}

// Takes the system out of its table without freeing it; the memory stays until the held objects
// are released. A GUID that is not in the table changes nothing.
void BaseUpdateManager::EnqueueRemoveSystem(const RemoveInfo& info)
{
    Geo::GeoGuid guid = info.m_Guid;
    Submit(LambdaCommand("RemoveSystemCommand", [guid](WorkerState& s) {
        if (BaseSystem* old = TakeFromTable(s.m_Systems, guid))
            s.m_HeldSystems.push_back(old);
    }));
}

void BaseUpdateManager::EnqueueRemoveProbeSet(const RemoveInfo& info)
{
    Geo::GeoGuid guid = info.m_Guid;
    Submit(LambdaCommand("RemoveProbeSetCommand", [guid](WorkerState& s) {
        if (BaseProbeSet* old = TakeFromTable(s.m_ProbeSets, guid))
            s.m_HeldProbeSets.push_back(old);
    }));
}

void BaseUpdateManager::EnqueueRemoveCubeMap(const RemoveInfo& info)
{
    Geo::GeoGuid guid = info.m_Guid;
    Submit(LambdaCommand("RemoveCubeMapCommand", [guid](WorkerState& s) {
        if (BaseCubeMap* old = TakeFromTable(s.m_CubeMaps, guid))
            s.m_HeldCubeMaps.push_back(old);
    }));
}

void BaseUpdateManager::EnqueueRemoveLight(const Geo::GeoGuid& guid)
{
    Submit(LambdaCommand("RemoveLightCommand", [guid](WorkerState& s) {
        // erase returns how many entries went, so removing an unknown light does not mark every
        // object changed.
        if (s.m_Lights.erase(guid) != 0)
            s.MarkAllChanged();
    }));
}

// Adds the light or overwrites the one with the same GUID. A light that is switched off stays in
// the table, with m_Enabled 0.
void BaseUpdateManager::EnqueueUpdateLight(const Geo::GeoGuid& guid, const InputLight& light, int32_t enabled,
                                           int32_t, int32_t, int32_t visible)
{
    LightRecord record;
    record.m_Light = light;
    record.m_HasTable = light.m_FalloffTable != nullptr;
    // The falloff table is copied into the record and the pointer cleared below, because the
    // caller's table may be gone by the time a queued command runs. m_HasTable tells whether the
    // copy holds anything.
    if (record.m_HasTable)
        record.m_Table = *light.m_FalloffTable;
    record.m_Light.m_FalloffTable = nullptr;
    // All three switches must be nonzero: enabled 1 and visible 0 give 0, even if the light's own
    // flag is set.
    record.m_Light.m_Enabled = (enabled != 0 && visible != 0 && light.m_Enabled != 0) ? 1 : 0;
    Submit(LambdaCommand("UpdateLightCommand", [guid, record](WorkerState& s) {
        s.m_Lights[guid] = record;
        s.MarkAllChanged();
    }));
}

void ProjectEnvironment(EnvironmentRecord& env);

void BaseUpdateManager::EnqueueUpdateEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* buffer)
{
    EnvironmentRecord record;
    if (resolution > 0 && resolution <= 1024 && buffer != nullptr)
    {
        record.m_Resolution = resolution;
        // Copies six square faces with four floats per texel; resolution 16 takes 16 * 16 * 6 * 4
        // = 6144 floats. The caller's buffer must hold that many, and may be reused once this
        // returns.
        record.m_Buffer.assign(buffer, buffer + static_cast<size_t>(resolution) * resolution * 6 * 4);
        // Done on the calling thread, so the record is complete before it is queued and the work
        // is not done under m_Lock.
        ProjectEnvironment(record);
    }
    Submit(LambdaCommand("UpdateEnvironmentCommand", [guid, record](WorkerState& s) {
        if (record.m_Resolution == 0)
            s.m_Environments.erase(guid);
        else
            s.m_Environments[guid] = record;
        s.MarkAllChanged();
    }));
}

// Marks just the objects that refer to this environment, unlike an update, which marks all. They
// keep its GUID, so an environment stored again under that GUID is theirs once more.
void BaseUpdateManager::EnqueueRemoveEnvironment(const Geo::GeoGuid& guid)
{
    Submit(LambdaCommand("RemoveEnvironmentCommand", [guid](WorkerState& s) {
        for (auto& e : s.m_Systems)
            if (e.second->GetEnvironmentGuid() == guid)
                e.second->m_Flags |= kObjectChanged;
        for (auto& e : s.m_ProbeSets)
            if (e.second->GetEnvironmentGuid() == guid)
                e.second->m_State->m_Changed = true;
        for (auto& e : s.m_CubeMaps)
            if (e.second->GetEnvironmentGuid() == guid)
                e.second->m_State->m_Changed = true;
        s.m_Environments.erase(guid);
    }));
}

void BaseUpdateManager::EnqueueInvalidateAll()
{
    Submit(LambdaCommand("InvalidateAllCommand", [](WorkerState& s) { s.MarkAllChanged(); }));
}

// Overwrites the counter of each object now in a table. Held objects, and those added later, keep
// their own.
void BaseUpdateManager::EnqueueSetUpdateCounter(int32_t counter)
{
    Submit(LambdaCommand("SetUpdateCounterCommand", [counter](WorkerState& s) {
        for (auto& e : s.m_Systems) e.second->m_State->m_UpdateCounter = counter;
        for (auto& e : s.m_ProbeSets) e.second->m_State->m_UpdateCounter = counter;
        for (auto& e : s.m_CubeMaps) e.second->m_State->m_UpdateCounter = counter;
    }));
}

// Swaps the held lists out under the lock and releases the objects after it, so the update thread
// is not kept waiting while textures and buffers are freed. The releases run on the calling
// thread.
void CpuUpdateManagerCommon::ReleaseHeldObjects()
{
    std::vector<BaseSystem*> systems;
    std::vector<BaseProbeSet*> probeSets;
    std::vector<BaseCubeMap*> cubeMaps;
    {
        std::lock_guard<std::mutex> guard(m_Worker.GetState().m_Lock);
        systems.swap(m_Worker.GetState().m_HeldSystems);
        probeSets.swap(m_Worker.GetState().m_HeldProbeSets);
        cubeMaps.swap(m_Worker.GetState().m_HeldCubeMaps);
    }
    for (BaseSystem* s : systems) s->Release();
    for (BaseProbeSet* p : probeSets) p->Release();
    for (BaseCubeMap* c : cubeMaps) c->Release();
}

// Besides the held objects, just the three counters are reset; tables, lights, environments and
// worker properties stay.
void CpuUpdateManagerCommon::ReleaseHeldObjectsAndResetWorker()
{
    ReleaseHeldObjects();
    std::lock_guard<std::mutex> guard(m_Worker.GetState().m_Lock);
    m_Worker.GetState().m_UpdateCount = 0;
    m_Worker.GetState().m_SolveCount = 0;
    m_Worker.GetState().m_SolvedObjects = 0;
}

// Returns a bare system with no state, so its sizes read as 0 until AllocateSystem attaches one.
CpuSystem* CpuUpdateManager::CreateSystem()
{
    void* memory = Geo::AllocAligned(sizeof(CpuSystem), alignof(CpuSystem), "CpuSystem");
    return memory != nullptr ? new (memory) CpuSystem() : nullptr;
}

// Checks the sizes before anything is allocated, so a refused core leaves nothing to free. The
// core, workspace and visibility data are kept by pointer and must outlive the system. An albedo
// size of zero is accepted and gives an empty emission buffer.
BaseSystem* CpuUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* inputWorkspace,
                                             const void* visibilityData, int32_t)
{
    if (core == nullptr || !core->HasSignature())
        return nullptr;
    const int32_t width = core->GetOutputWidth(), height = core->GetOutputHeight();
    int32_t albedoWidth = 0, albedoHeight = 0;
    GetTextureAlbedoSize(core, albedoWidth, albedoHeight);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || albedoWidth < 0 || albedoHeight < 0 ||
        albedoWidth > 4096 || albedoHeight > 4096)
        return nullptr;
    const int64_t texels = static_cast<int64_t>(width) * height;
    const DataBlock& samples = core->m_Blocks[0];
    // Each output texel needs a 24-byte sample, so a 64 by 64 system has 4096 texels and needs
    // 98304 bytes. A longer block is accepted.
    if (samples.m_Data == nullptr || samples.m_Length / 24 < texels)
        return nullptr;
    CpuSystem* system = CreateSystem();
    if (system == nullptr)
        return nullptr;
    SystemState* state = new SystemState();
    state->m_Core = core;
    state->m_InputWorkspace = inputWorkspace;
    state->m_Visibility = visibilityData;
    state->m_Width = width;
    state->m_Height = height;
    state->m_AlbedoWidth = albedoWidth;
    state->m_AlbedoHeight = albedoHeight;
    state->m_Emission.assign(static_cast<size_t>(albedoWidth) * albedoHeight * 3, 0.0f);
    // Must come before the AllocateOutput calls below, which take the size from m_State and return
    // null without it.
    system->m_State = state;
    system->m_Flags |= kObjectChanged;
    // The host says where the outputs go, on this (the caller's) thread.
    if (GetProperties().m_IrradianceOutputFormat == kTextureFormatRgbm8)
    {
        system->AllocateOutput(0);
        system->AllocateOutput(1);
    }
    return system;
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void*)
    : CpuUpdateManager(properties)
{
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Joins the thread while the whole object still exists, before the base destructors start to
    // take it apart.
    m_Worker.GetState().StopUpdateThread();
}

void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::Free(this);
}

// Called by the host once a frame. The thread is started here, not in the constructor, so whatever
// is set up before the first Update runs inline.
void MultithreadCpuUpdateManager::Update()
{
    WorkerState& s = *&m_Worker.GetState();
    if (!s.m_Running.load())
        s.StartUpdateThread();
    // Comes before this call's pass is queued, so what that pass solves can be delivered by a
    // later Update at the earliest.
    DeliverSolutions();
    {
        std::lock_guard<std::mutex> guard(s.m_Lock);
        ++s.m_UpdateCount;
    }
    Submit(UpdateCommand());
}

// Blocks until every command queued before this call has run, which the first-in, first-out queue
// guarantees once the flush command itself runs. The caller must not hold m_Lock: the thread needs
// it to run the command, and both would wait forever.
void MultithreadCpuUpdateManager::FlushCommands()
{
    if (!m_Worker.IsUpdateThreadRunning())
    {
        // With no thread, earlier commands have already run inline, so there is nothing to wait
        // for. The null signal makes the command do nothing beyond its log entry.
        m_Worker.ExecuteCommand(FlushCommand(nullptr));
        return;
    }
    FlushCommand::Signal signal;
    m_Worker.EnqueueCommand(FlushCommand(&signal));
    m_Worker.SetWakeEvent(1);
    std::unique_lock<std::mutex> lock(signal.m_Lock);
    signal.m_Done.wait(lock, [&signal] { return signal.m_Finished; });
}

// Returns null when the allocation fails. The manager lives in Geo memory, so it must be ended
// with Release, not delete.
MultithreadCpuUpdateManager* CreateMultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
{
    void* memory = Geo::AllocAligned(sizeof(MultithreadCpuUpdateManager), alignof(MultithreadCpuUpdateManager),
                                     "MultithreadCpuUpdateManager");
    return memory != nullptr ? new (memory) MultithreadCpuUpdateManager(properties, nullptr) : nullptr;
}
} // namespace Enlighten
