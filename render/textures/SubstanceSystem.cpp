#include "render/textures/SubstanceSystem.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadID.h"
#include "render/textures/procedural/ProceduralMaterial.h"
#include "render/textures/procedural/ProceduralTexture.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <algorithm>

namespace
{
SubstanceSystem* s_SubstanceSystem = nullptr;
const int kMaxDeliveriesPerUpdate = 41;
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return s_SubstanceSystem;
}

void SetSubstanceSystem(SubstanceSystem* system)
{
    s_SubstanceSystem = system;
}

Mutex& GetSubstanceInputsMutex()
{
    static Mutex mutex;
    return mutex;
}

void SubstanceGenerationRequest::FreeImages()
{
    for (auto& entry : images)
        QUARN_FREE(kMemSubstance, entry.second.data);
    images.clear();
}

SubstanceSystem::SubstanceSystem(SubstanceDevice* device)
    : m_Device(device)
    , m_Pending(RequestList::allocator_type(kMemSubstance))
    , m_Queued(RequestList::allocator_type(kMemSubstance))
    , m_Finished(RequestList::allocator_type(kMemSubstance))
    , m_ToLink(MaterialArray::allocator_type(kMemSubstance))
    , m_Animated(MaterialArray::allocator_type(kMemSubstance))
{
    m_Wake.Create();
}

SubstanceSystem::~SubstanceSystem()
{
    for (RequestList* list : {&m_Pending, &m_Queued, &m_Finished})
    {
        for (SubstanceGenerationRequest* request : *list)
            FreeRequest(request);
        list->clear();
    }
    m_Wake.Destroy();
}

void SubstanceSystem::FreeRequest(SubstanceGenerationRequest* request)
{
    request->FreeImages();
    QuarnDelete(request, kMemSubstance);
}

SubstanceGenerationRequest* SubstanceSystem::FindRequest(RequestList& list, ProceduralMaterial* material)
{
    for (SubstanceGenerationRequest* request : list)
        if (request->material == material)
            return request;
    return nullptr;
}

void SubstanceSystem::FreeRequestsOf(RequestList& list, ProceduralMaterial* material)
{
    for (RequestList::iterator it = list.begin(); it != list.end();)
    {
        if ((*it)->material == material)
        {
            FreeRequest(*it);
            it = list.erase(it);
        }
        else
            ++it;
    }
}

void SubstanceSystem::Update(bool discard)
{
    bool work;
    {
        Mutex::AutoLock toLink(m_ToLinkLock);
        work = !m_ToLink.empty();
    }
    for (std::pair<RequestList*, Mutex*> list :
         {std::make_pair(&m_Pending, &m_PendingLock), std::make_pair(&m_Queued, &m_QueuedLock),
          std::make_pair(&m_Finished, &m_FinishedLock)})
    {
        Mutex::AutoLock lock(*list.second);
        work = work || !list.first->empty();
    }
    {
        Mutex::AutoLock inWork(m_InWorkLock);
        work = work || m_InWork != nullptr;
    }
    if (work)
    {
        int expected = 0;
        if (m_SignalFlag.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
        {
            ++m_WakeSignals;
            m_Wake.Signal();
        }
    }

    {
        // Input changes no generation request took are dropped.
        Mutex::AutoLock pending(m_PendingLock);
        while (!m_Pending.empty())
        {
            FreeRequest(m_Pending.back());
            m_Pending.pop_back();
        }
    }

    if (!m_Waiting && !discard)
    {
        Mutex::AutoLock animated(m_AnimatedLock);
        if (!m_Animated.empty())
        {
            Object* manager = GetManagerTable().managers[kTimeManagerSlot];
            const float time = manager != nullptr ? float(static_cast<TimeManager*>(manager)->GetCurTime()) : 0.0f;
            // Animation may queue work but never changes the animated array.
            MaterialArray materials(m_Animated);
            for (ProceduralMaterial* material : materials)
                material->UpdateAnimation(time);
        }
    }

    for (int delivered = 0; delivered < kMaxDeliveriesPerUpdate; ++delivered)
    {
        SubstanceGenerationRequest* request = nullptr;
        {
            Mutex::AutoLock finished(m_FinishedLock);
            if (m_Finished.empty())
                break;
            request = m_Finished.front();
            m_Finished.pop_front();
        }
        for (auto& entry : request->images)
            entry.first->ApplyGeneratedOutput(entry.second);
        FreeRequest(request);
    }

    if (discard)
    {
        Mutex::AutoLock queued(m_QueuedLock);
        for (SubstanceGenerationRequest* request : m_Queued)
            FreeRequest(request);
        m_Queued.clear();
    }
}

bool SubstanceSystem::ListHasEpochMaterial(RequestList& list, Mutex& lock)
{
    Mutex::AutoLock guard(lock);
    for (SubstanceGenerationRequest* request : list)
        if (request->material->GetEpoch() == m_Epoch)
            return true;
    return false;
}

bool SubstanceSystem::IsIdle()
{
    {
        Mutex::AutoLock toLink(m_ToLinkLock);
        for (ProceduralMaterial* material : m_ToLink)
            if (material->GetEpoch() == m_Epoch)
                return false;
    }
    if (ListHasEpochMaterial(m_Pending, m_PendingLock) || ListHasEpochMaterial(m_Queued, m_QueuedLock) ||
        ListHasEpochMaterial(m_Finished, m_FinishedLock))
        return false;
    Mutex::AutoLock inWork(m_InWorkLock);
    return m_InWork == nullptr || m_InWork->material->GetEpoch() != m_Epoch;
}

void SubstanceSystem::WaitForCompletion(SubstanceProgress* progress)
{
    m_Waiting = true;
    size_t n = GetToLinkCount();
    if (progress != nullptr)
        progress->total += float(n);
    while (!IsIdle())
    {
        if (CurrentThreadIsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            const size_t m = GetToLinkCount();
            progress->done = std::min(progress->done + (float(n) - float(m)), progress->total);
            if (progress->progress != nullptr)
                *progress->progress =
                    progress->total == 0.0f ? 1.0f : progress->done * progress->weight / progress->total;
            n = m;
        }
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

void SubstanceSystem::QueueInputChange(ProceduralMaterial* material, const std::string& name,
                                       const SubstanceValue& value)
{
    if (material->IsBroken())
        return;
    if (!material->HasGenerationHandle())
    {
        material->SetInputValue(name, value);
        return;
    }
    {
        Mutex::AutoLock queued(m_QueuedLock);
        if (SubstanceGenerationRequest* request = FindRequest(m_Queued, material))
        {
            request->values[name] = value;
            return;
        }
    }
    {
        Mutex::AutoLock pending(m_PendingLock);
        if (SubstanceGenerationRequest* request = FindRequest(m_Pending, material))
        {
            request->values[name] = value;
            return;
        }
    }
    {
        Mutex::AutoLock toLink(m_ToLinkLock);
        if (std::find(m_ToLink.begin(), m_ToLink.end(), material) != m_ToLink.end())
        {
            material->SetInputValue(name, value);
            return;
        }
    }
    SubstanceGenerationRequest* request = QuarnNew<SubstanceGenerationRequest>(kMemSubstance, material);
    request->values[name] = value;
    Mutex::AutoLock pending(m_PendingLock);
    m_Pending.push_back(request);
}

void SubstanceSystem::QueueGeneration(ProceduralMaterial* material)
{
    if (material->IsBroken())
        return;
    if (!material->HasGenerationHandle())
    {
        const int behavior = material->GetLoadingBehavior();
        if (IsInPlayMode() && (behavior == 0 || behavior == 5))
            material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagRequestedWhileNotLoaded);
        QueueLink(material);
        return;
    }
    {
        Mutex::AutoLock queued(m_QueuedLock);
        if (FindRequest(m_Queued, material) != nullptr)
            return;
    }
    {
        Mutex::AutoLock pending(m_PendingLock);
        for (RequestList::iterator it = m_Pending.begin(); it != m_Pending.end(); ++it)
            if ((*it)->material == material)
            {
                SubstanceGenerationRequest* request = *it;
                m_Pending.erase(it);
                Mutex::AutoLock queued(m_QueuedLock);
                m_Queued.push_back(request);
                return;
            }
    }
    SubstanceGenerationRequest* request = QuarnNew<SubstanceGenerationRequest>(kMemSubstance, material);
    Mutex::AutoLock queued(m_QueuedLock);
    m_Queued.push_back(request);
}

void SubstanceSystem::QueueLink(ProceduralMaterial* material)
{
    if (material->IsBroken() || material->HasGenerationHandle())
        return;
    SubstanceGenerationRequest* taken = nullptr;
    {
        Mutex::AutoLock pending(m_PendingLock);
        for (RequestList::iterator it = m_Pending.begin(); it != m_Pending.end(); ++it)
            if ((*it)->material == material)
            {
                taken = *it;
                m_Pending.erase(it);
                break;
            }
    }
    if (taken != nullptr)
    {
        for (auto& entry : taken->values)
            material->SetInputValue(entry.first, entry.second);
        FreeRequest(taken);
    }
    Mutex::AutoLock toLink(m_ToLinkLock);
    if (std::find(m_ToLink.begin(), m_ToLink.end(), material) == m_ToLink.end())
        m_ToLink.push_back(material);
}

void SubstanceSystem::RegisterAnimated(ProceduralMaterial* material)
{
    if ((material->GetFlags() & ProceduralMaterial::kFlagAnimated) == 0)
        return;
    Mutex::AutoLock animated(m_AnimatedLock);
    if (std::find(m_Animated.begin(), m_Animated.end(), material) == m_Animated.end())
        m_Animated.push_back(material);
}

void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material)
{
    if ((material->GetFlags() & ProceduralMaterial::kFlagRemoved) != 0)
        return;
    if ((material->GetFlags() & ProceduralMaterial::kFlagAnimated) != 0)
    {
        Mutex::AutoLock animated(m_AnimatedLock);
        m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), material), m_Animated.end());
    }
    {
        Mutex::AutoLock animated(m_AnimatedLock);
        Mutex::AutoLock worker(m_WorkerLock);
        Mutex::AutoLock toLink(m_ToLinkLock);
        m_ToLink.erase(std::remove(m_ToLink.begin(), m_ToLink.end(), material), m_ToLink.end());
    }
    {
        Mutex::AutoLock queued(m_QueuedLock);
        FreeRequestsOf(m_Queued, material);
    }
    {
        Mutex::AutoLock pending(m_PendingLock);
        FreeRequestsOf(m_Pending, material);
    }
    for (;;)
    {
        {
            Mutex::AutoLock inWork(m_InWorkLock);
            if (m_InWork == nullptr)
                break;
            ProceduralMaterial* rendering = m_InWork->material;
            const SubstanceGenerationRecord* record = material->GetGenerationRecord();
            if (rendering != material && (record == nullptr || rendering->GetGenerationRecord() != record))
                break;
        }
        Thread::Sleep(0.001);
    }
    {
        Mutex::AutoLock finished(m_FinishedLock);
        FreeRequestsOf(m_Finished, material);
    }
    {
        Mutex::AutoLock last(m_LastMaterialLock);
        if (m_LastMaterial == material)
            m_LastMaterial = nullptr;
    }
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagRemoved);
}

void SubstanceSystem::WaitForWork()
{
    m_Wake.WaitForSignal();
    m_SignalFlag.store(0);
}

void SubstanceSystem::CopyMaterialsToLink(MaterialArray& materials)
{
    Mutex::AutoLock toLink(m_ToLinkLock);
    materials.insert(materials.end(), m_ToLink.begin(), m_ToLink.end());
}

void SubstanceSystem::RemoveLinkedMaterials(const MaterialArray& materials)
{
    Mutex::AutoLock toLink(m_ToLinkLock);
    for (ProceduralMaterial* material : materials)
        m_ToLink.erase(std::remove(m_ToLink.begin(), m_ToLink.end(), material), m_ToLink.end());
}

SubstanceGenerationRequest* SubstanceSystem::TakeQueuedRequest()
{
    // In work is set before the request leaves the queue's sight, so that
    // IsIdle (queue first, in work after) always sees it somewhere.
    Mutex::AutoLock inWork(m_InWorkLock);
    Mutex::AutoLock queued(m_QueuedLock);
    if (m_Queued.empty())
        return nullptr;
    m_InWork = m_Queued.front();
    m_Queued.pop_front();
    return m_InWork;
}

void SubstanceSystem::FinishRequest(SubstanceGenerationRequest* request)
{
    {
        Mutex::AutoLock finished(m_FinishedLock);
        m_Finished.push_back(request);
    }
    Mutex::AutoLock inWork(m_InWorkLock);
    if (m_InWork == request)
        m_InWork = nullptr;
}

void SubstanceSystem::SetLastMaterial(ProceduralMaterial* material)
{
    Mutex::AutoLock last(m_LastMaterialLock);
    m_LastMaterial = material;
}

ProceduralMaterial* SubstanceSystem::GetLastMaterial()
{
    Mutex::AutoLock last(m_LastMaterialLock);
    return m_LastMaterial;
}

size_t SubstanceSystem::GetPendingCount()
{
    Mutex::AutoLock lock(m_PendingLock);
    return m_Pending.size();
}

size_t SubstanceSystem::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueuedLock);
    return m_Queued.size();
}

size_t SubstanceSystem::GetFinishedCount()
{
    Mutex::AutoLock lock(m_FinishedLock);
    return m_Finished.size();
}

size_t SubstanceSystem::GetToLinkCount()
{
    Mutex::AutoLock lock(m_ToLinkLock);
    return m_ToLink.size();
}

size_t SubstanceSystem::GetAnimatedCount()
{
    Mutex::AutoLock lock(m_AnimatedLock);
    return m_Animated.size();
}

const SubstanceGenerationRequest::ValueMap* SubstanceSystem::FindPendingValues(ProceduralMaterial* material)
{
    Mutex::AutoLock lock(m_PendingLock);
    SubstanceGenerationRequest* request = FindRequest(m_Pending, material);
    return request != nullptr ? &request->values : nullptr;
}

const SubstanceGenerationRequest::ValueMap* SubstanceSystem::FindQueuedValues(ProceduralMaterial* material)
{
    Mutex::AutoLock lock(m_QueuedLock);
    SubstanceGenerationRequest* request = FindRequest(m_Queued, material);
    return request != nullptr ? &request->values : nullptr;
}
