#pragma once
#include "core/memory/LabelledAllocator.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "render/textures/procedural/SubstanceInput.h"
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class ProceduralMaterial;
class ProceduralTexture;
struct SubstanceDevice;

// One image the generation worker rendered for a texture output: pixels in
// the output's texture format (allocated under the Substance label), the
// size, and the mip count (0: the full chain for the size).
struct SubstanceGeneratedImage
{
    uint8_t* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t mipCount = 0;
};

// One material's work: input values to apply before rendering (by input
// name) and, once rendered, the images of its outputs.
struct SubstanceGenerationRequest
{
    typedef std::map<std::string, SubstanceValue, std::less<std::string>,
                     LabelledAllocator<std::pair<const std::string, SubstanceValue>>>
        ValueMap;
    typedef std::map<ProceduralTexture*, SubstanceGeneratedImage, std::less<ProceduralTexture*>,
                     LabelledAllocator<std::pair<ProceduralTexture* const, SubstanceGeneratedImage>>>
        ImageMap;

    explicit SubstanceGenerationRequest(ProceduralMaterial* m)
        : material(m), values(ValueMap::allocator_type(kMemSubstance)), images(ImageMap::allocator_type(kMemSubstance))
    {
    }
    // Frees the images' pixels.
    void FreeImages();

    ProceduralMaterial* material;
    ValueMap values;
    ImageMap images;
};

// Where WaitForCompletion reports its progress.
struct SubstanceProgress
{
    float* progress = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
};

// The process-wide object that moves procedural materials through linking
// and generation. Materials hand it materials to link, input changes and
// generation requests; a generation worker (not part of this class) links,
// renders and hands back finished requests, whose images the main thread
// gives to the texture outputs once per frame. Loading operations tag the
// materials they load with the epoch and are done when no work of that
// epoch is left.
//
// Every container has its own lock, held only while it is read or changed.
class SubstanceSystem
{
public:
    typedef std::list<SubstanceGenerationRequest*, LabelledAllocator<SubstanceGenerationRequest*>> RequestList;
    typedef std::vector<ProceduralMaterial*, LabelledAllocator<ProceduralMaterial*>> MaterialArray;

    explicit SubstanceSystem(SubstanceDevice* device);
    // Frees every request still held.
    ~SubstanceSystem();

    SubstanceDevice* GetDevice() const { return m_Device; }

    // Each loading operation starts a new epoch; materials copy it when made.
    void IncrementEpoch() { ++m_Epoch; }
    int GetEpoch() const { return m_Epoch; }

    // The per-frame step: wakes the worker when there is work, drops input
    // changes that no generation request took, advances animated materials
    // (unless waiting or discarding), delivers up to 41 finished requests,
    // and with discard frees the queued requests.
    void Update(bool discard);
    // No material of the current epoch is waiting, queued, in work or finished.
    bool IsIdle();
    // Loops until idle, updating on the main thread and reporting progress
    // by the to-link materials done.
    void WaitForCompletion(SubstanceProgress* progress);

    void QueueInputChange(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void QueueGeneration(ProceduralMaterial* material);
    void QueueLink(ProceduralMaterial* material);
    void RegisterAnimated(ProceduralMaterial* material);
    // Takes the material out of every queue, waiting while the worker renders
    // a material that shares its generation record. A second call does nothing.
    void RemoveMaterial(ProceduralMaterial* material);

    // The generation worker's side.
    // Waits for a wake-up and takes the signal.
    void WaitForWork();
    // Wakes the worker whatever the work (so that it can see it must stop).
    void WakeWorker() { m_Wake.Signal(); }
    // The worker holds this lock while it links: removal waits for it.
    Mutex& GetWorkerLock() { return m_WorkerLock; }
    // A copy of the materials to link; the worker takes them out of the array
    // only once they are linked (and their generation queued), so that the
    // system never looks idle in between.
    void CopyMaterialsToLink(MaterialArray& materials);
    void RemoveLinkedMaterials(const MaterialArray& materials);
    // The front queued request, published as in work; null when none.
    SubstanceGenerationRequest* TakeQueuedRequest();
    // Appends the request in work to the finished list and clears in work.
    void FinishRequest(SubstanceGenerationRequest* request);
    void SetLastMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetLastMaterial();

    // State as tests and the worker see it.
    int GetSignalFlag() const { return m_SignalFlag.load(); }
    int GetWakeSignalCount() const { return m_WakeSignals; }
    size_t GetPendingCount();
    size_t GetQueuedCount();
    size_t GetFinishedCount();
    size_t GetToLinkCount();
    size_t GetAnimatedCount();
    // The values of the material's pending or queued request (null when none).
    const SubstanceGenerationRequest::ValueMap* FindPendingValues(ProceduralMaterial* material);
    const SubstanceGenerationRequest::ValueMap* FindQueuedValues(ProceduralMaterial* material);

private:
    static void FreeRequest(SubstanceGenerationRequest* request);
    static SubstanceGenerationRequest* FindRequest(RequestList& list, ProceduralMaterial* material);
    // Frees every request of the material in the list.
    static void FreeRequestsOf(RequestList& list, ProceduralMaterial* material);
    bool ListHasEpochMaterial(RequestList& list, Mutex& lock);

    SubstanceDevice* m_Device;
    int m_Epoch = 0;
    Mutex m_PendingLock, m_QueuedLock, m_FinishedLock, m_ToLinkLock, m_InWorkLock, m_LastMaterialLock,
        m_AnimatedLock, m_WorkerLock;
    RequestList m_Pending, m_Queued, m_Finished;
    MaterialArray m_ToLink, m_Animated;
    SubstanceGenerationRequest* m_InWork = nullptr;
    ProceduralMaterial* m_LastMaterial = nullptr;
    bool m_Waiting = false;
    Semaphore m_Wake;
    std::atomic<int> m_SignalFlag{0};
    int m_WakeSignals = 0;
};

// The system, or null: the player creates none, so every caller in the frame
// loop and in loading skips the procedural step.
SubstanceSystem* GetSubstanceSystem();
// Installs (or with null, removes) the system; whoever installs one also
// runs its generation worker.
void SetSubstanceSystem(SubstanceSystem* system);

// The lock over the inputs of every procedural material (recursive).
Mutex& GetSubstanceInputsMutex();
