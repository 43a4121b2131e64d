/*
 * Groups trees drawn as billboards into batches that share a material hash, and gives each batched
 * tree a small mesh of its own. Before a camera renders, a callback drops the unused instances,
 * compares the others with their tree assets through CRCs and the material hash, and then fills a
 * property block with camera-facing values. An instance and its batch point at each other, so
 * AddToBatch and RemoveFromBatch change both sides together, and a batch is deleted with its last
 * member. WriteBillboardBatchGeometry uses none of this state: it expands records into buffers the
 * caller supplies.
 */
#include "render/trees/BillboardBatchManager.h"
#include "platform/ios/ShownText.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/Hashing.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/QualitySettings.h"
#include "render/mesh/Mesh.h"
#include "render/shaders/Material.h"
#include "render/shaders/ShaderKeywords.h"
#include "scene/ObjectRegistry.h"
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
LazyStaticObject<BillboardBatchManager> s_Manager(kMemRenderer, "Renderer", "BillboardBatchManager",
                                                  kLazyCreateAtInitialize);

// Hide flags of the objects the engine makes for its own use.
const int kEngineObjectHideFlags = 61;
// A culling mask of only the top layer skips the instance refresh.
const uint32_t kTopLayerOnlyMask = 0x80000000u;

BillboardShaderNames RegisterNames()
{
    BillboardShaderNames names;
    names.mainTex.Init("_MainTex");
    names.bumpMap.Init("_BumpMap");
    names.cutoff.Init("_Cutoff");
    names.shininess.Init("_Shininess");
    names.billboardTangent.Init("_BillboardTangent");
    names.billboardNormal.Init("_BillboardNormal");
    names.cameraXZAngle.Init("_CameraXZAngle");
    // The longest name, "_ImageTexCoords31", takes 17 characters and a terminator, so 32 bytes are
    // enough.
    char name[32];
    for (int i = 0; i < kBillboardBatchMaxMembers; ++i)
    {
        std::snprintf(name, sizeof(name), "_TreeInfo%d", i);
        names.treeInfo[i].Init(name);
        std::snprintf(name, sizeof(name), "_TreeSize%d", i);
        names.treeSize[i].Init(name);
    }
    for (int i = 0; i < kBillboardBatchMaxImages; ++i)
    {
        std::snprintf(name, sizeof(name), "_ImageTexCoords%d", i);
        names.imageTexCoords[i].Init(name);
    }
    names.instanceData.Init("_InstanceData");
    names.faceCameraPositionKeyword = ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS");
    return names;
}

bool QualityFacesCameraPosition()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
}

// Waits until the render thread has passed the instance's fence.
void WaitForFence(BillboardInstance& instance)
{
    if (instance.fence != 0 && IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(instance.fence);
    // Cleared even without a device, so a second wait for the same use returns at once.
    instance.fence = 0;
}

// Destroys an object the billboard code made, unless it is gone already.
void DestroyOwnedObject(int instanceID)
{
    if (Object* object = FindObjectInInstanceIDMap(instanceID))
        DestroySingleObject(object);
}

void DestroyMesh(BillboardInstance& instance)
{
    // The reference is reset at the end, which makes a second call do nothing: RemoveFromBatch
    // destroys the mesh and the instance's destructor calls this again.
    if (instance.mesh.IsNull())
        return;
    WaitForFence(instance);
    DestroyOwnedObject(instance.mesh.GetInstanceID());
    instance.mesh = PPtr<Mesh>();
}

// The tree's billboard data with a usable material, or null.
const TreeBillboardData* BillboardDataOf(const TreeAsset* tree, Quarn::Material** outMaterial)
{
    // On this path outMaterial is not written, so callers set it to null beforehand.
    if (tree == nullptr)
        return nullptr;
    const TreeBillboardData& data = tree->GetBillboardData();
    *outMaterial = data.material.Dereference();
    return *outMaterial != nullptr ? &data : nullptr;
}

uint32_t FeedArray(uint32_t crc, const void* data, size_t bytes)
{
    return bytes != 0 ? CRCFeed(crc, data, bytes) : crc;
}
} // namespace

// --- Batches ---

int BillboardBatch::GetLiveMemberCount() const
{
    int count = 0;
    for (const BillboardInstance* member : members)
        count += member != nullptr ? 1 : 0;
    return count;
}

uint32_t BillboardBatch::GetImageCount(const BillboardInstance* except) const
{
    // Leaving one member out lets UpdateInstances ask whether the batch still fits when that
    // member's old image count is replaced by a new one.
    uint32_t count = 0;
    for (const BillboardInstance* member : members)
        if (member != nullptr && member != except)
            count += member->data.GetImageCount();
    return count;
}

int BillboardBatch::GetSlot(const BillboardInstance* instance) const
{
    // Passing null finds the first slot left by a removed member, or -1 when there is none;
    // AddToBatch relies on this.
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == instance)
            return int(i);
    return -1;
}

// Frees the mesh but does not unlink the instance from its batch. RemoveFromBatch has to run
// first, or the batch would keep a pointer to a dead member.
BillboardInstance::~BillboardInstance() { DestroyMesh(*this); }

// --- Shared helpers ---

const BillboardShaderNames& GetBillboardShaderNames()
{
    static const BillboardShaderNames s_Names = RegisterNames();
    return s_Names;
}

const ChannelFormat* GetBillboardVertexFormats()
{
    static const ChannelFormat s_Formats[kShaderChannelCount] = {
        {kChannelFormatFloat, 3},  // position
        {kChannelFormatFloat, 3},  // normal
        {kChannelFormatColor, 4},  // colour
        {kChannelFormatFloat, 2},  // texture coordinate 0
        {kChannelFormatFloat, 4},  // texture coordinate 1
        {kChannelFormatFloat, 2},  // texture coordinate 2
        {kChannelFormatFloat, 2},  // texture coordinate 3
        {kChannelFormatFloat, 4},  // tangent
    };
    return s_Formats;
}

Mesh* CreateBillboardMesh(const TreeBillboardData& data, int slot)
{
    Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
    mesh->SetHideFlags(kEngineObjectHideFlags);
    const uint32_t channels = 1u << kShaderChannelVertex | 1u << kShaderChannelColor | 1u << kShaderChannelTexCoord0 |
                              1u << kShaderChannelTexCoord1;
    const uint32_t count = uint32_t(data.vertices.size());
    mesh->ResizeVerticesWithFormats(count, channels, channels, GetBillboardVertexFormats());
    const VertexData& vertices = mesh->GetVertexData();
    if (vertices.GetVertexCount() == count && count != 0)
    {
        const ChannelIterator position = vertices.MakeChannelIterator(kShaderChannelVertex, 0);
        const ChannelIterator colour = vertices.MakeChannelIterator(kShaderChannelColor, 0);
        const ChannelIterator corner = vertices.MakeChannelIterator(kShaderChannelTexCoord0, 0);
        const ChannelIterator extra = vertices.MakeChannelIterator(kShaderChannelTexCoord1, 0);
        // The slot is written as a raw byte, so slot 2 gives 0, 0, 0, 2. It is baked into the
        // mesh, which means a member's slot must not change without a rebuild.
        const uint8_t slotColour[4] = {0, 0, 0, uint8_t(slot)};
        // Each channel advances by its own stride, because the iterators need not describe tightly
        // packed arrays.
        for (uint32_t v = 0; v < count; ++v)
        {
            std::memset(position.pointer + v * position.stride, 0, 3 * sizeof(float));
            std::memcpy(colour.pointer + v * colour.stride, slotColour, sizeof(slotColour));
            std::memcpy(corner.pointer + v * corner.stride, &data.vertices[v], sizeof(Vector2f));
            std::memset(extra.pointer + v * extra.stride, 0, 4 * sizeof(float));
        }
    }
    mesh->SetSubMeshCount(1, false);
    if (!data.indices.empty())
        mesh->SetTriangles(data.indices.data(), uint32_t(data.indices.size()), 0);
    mesh->SetChannelsDirty(channels, true);
    return mesh;
}

uint32_t ComputeBillboardDataCRC(const TreeBillboardData& data)
{
    uint32_t crc = CRCBegin();
    const float sizes[3] = {data.width, data.height, data.bottom};
    crc = CRCFeed(crc, sizes, sizeof(sizes));
    crc = FeedArray(crc, data.imageTexCoords.data(), data.imageTexCoords.size() * sizeof(Vector4f));
    crc = FeedArray(crc, data.extraData.data(), data.extraData.size());
    return CRCDone(crc);
}

uint32_t ComputeBillboardGeometryCRC(const TreeBillboardData& data)
{
    uint32_t crc = CRCBegin();
    // The counts go in first so that the border between the two arrays counts too. One vertex has
    // as many bytes as four indices, so the bytes alone could not tell where the vertices end.
    const uint32_t counts[2] = {uint32_t(data.vertices.size()), uint32_t(data.indices.size())};
    crc = CRCFeed(crc, counts, sizeof(counts));
    crc = FeedArray(crc, data.vertices.data(), data.vertices.size() * sizeof(Vector2f));
    crc = FeedArray(crc, data.indices.data(), data.indices.size() * sizeof(uint16_t));
    return CRCDone(crc);
}

int32_t ComputeBillboardMaterialHash(Quarn::Material& material)
{
    const BillboardShaderNames& names = GetBillboardShaderNames();
    const Quarn::QuarnSavedColor zero = Quarn::QuarnSavedColor();
    // These writes stay on the material after the call, so values set earlier in these properties
    // are lost each time a hash is taken.
    material.SetColor(names.instanceData, zero);
    for (int i = 0; i < kBillboardBatchMaxMembers; ++i)
    {
        material.SetColor(names.treeInfo[i], zero);
        material.SetColor(names.treeSize[i], zero);
    }
    for (int i = 0; i < kBillboardBatchMaxImages; ++i)
        material.SetColor(names.imageTexCoords[i], zero);
    return int32_t(material.ComputeCRC());
}

BillboardBatchGeometryResult WriteBillboardBatchGeometry(void* vertexOut, uint16_t* indexOut, uint32_t baseVertex,
                                                         const BillboardGeometry* geometry, uint32_t geometryCount,
                                                         const BillboardInstanceRecord* records, uint32_t wordCount,
                                                         uint32_t& outVertices, uint32_t& outIndices)
{
    // A record is 8 words and a remainder is ignored: 20 words give 2 records. Neither output is
    // checked for room, so the caller must size both for all the billboards selected.
    const uint32_t recordCount = wordCount / 8;
    auto entryOf = [&](const BillboardInstanceRecord& record) -> const BillboardGeometry* {
        // A packed word of 0x02000000 selects entry 2. Both passes below use this lookup, so they
        // skip the same records and the indices keep matching the vertices.
        const uint32_t entry = record.packed >> 24;
        return entry < geometryCount ? &geometry[entry] : nullptr;
    };

    // Indices: each billboard's, moved up by the vertices written before it.
    uint16_t* index = indexOut;
    uint32_t base = baseVertex;
    for (uint32_t r = 0; r < recordCount; ++r)
    {
        const BillboardGeometry* billboard = entryOf(records[r]);
        if (billboard == nullptr)
            continue;
        // With baseVertex 100 and a first billboard of 4 vertices, index 2 of the second billboard
        // becomes 106. Sums are cut to 16 bits, so the highest one must not exceed 65535.
        for (uint32_t i = 0; i < billboard->indexCount; ++i)
            *index++ = uint16_t(billboard->indices[i] + base);
        base += billboard->vertexCount;
    }

    // Vertices: 10 words per corner.
    uint8_t* vertex = static_cast<uint8_t*>(vertexOut);
    for (uint32_t r = 0; r < recordCount; ++r)
    {
        const BillboardInstanceRecord& record = records[r];
        const BillboardGeometry* billboard = entryOf(record);
        if (billboard == nullptr)
            continue;
        for (uint32_t v = 0; v < billboard->vertexCount; ++v)
        {
            // Byte offsets within the 40-byte vertex are 0 for the position, 12 for the packed
            // word, 16 for the corner and 24 for the instance floats. The record's values repeat
            // for each corner.
            std::memcpy(vertex, record.position, 3 * sizeof(float));
            std::memcpy(vertex + 12, &record.packed, sizeof(uint32_t));
            std::memcpy(vertex + 16, &billboard->vertices[v], sizeof(Vector2f));
            std::memcpy(vertex + 24, record.instanceData, 4 * sizeof(float));
            vertex += 40;
        }
    }

    outVertices = base - baseVertex;
    outIndices = uint32_t(index - indexOut);
    // The record count includes records that were skipped for lack of a geometry entry.
    return BillboardBatchGeometryResult{recordCount, index};
}

// --- The manager ---

BillboardBatchManager* GetBillboardBatchManager() { return s_Manager.Get(); }

BillboardBatchManager::BillboardBatchManager()
    : m_Instances(std::less<int>(), InstanceMap::allocator_type(kMemRenderer))
    , m_Batches(std::less<BillboardBatch*>(), BatchSet::allocator_type(kMemRenderer))
    , m_Properties(kMemRenderer)
{
    GetBillboardShaderNames();
    GlobalCallbacks::Get().beforeCameraRender.Register(&BeforeCameraRenderCallback);
}

BillboardBatchManager::~BillboardBatchManager()
{
    // The callback goes first so that no camera render can reach a half-destroyed manager.
    // Instances then leave their batches while both still exist, and the last loop frees whatever
    // batches remain.
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&BeforeCameraRenderCallback);
    for (auto& entry : m_Instances)
        RemoveFromBatch(entry.second);
    m_Instances.clear();
    while (!m_Batches.empty())
        DestroyBatch(*m_Batches.begin());
}

void BillboardBatchManager::BeforeCameraRenderCallback(void* camera, float, float, float)
{
    if (BillboardBatchManager* manager = GetBillboardBatchManager())
        if (camera != nullptr)
            manager->OnBeforeCameraRender(*static_cast<const Camera*>(camera));
}

void BillboardBatchManager::OnBeforeCameraRender(const Camera& camera)
{
    if (camera.GetCullingMask() != kTopLayerOnlyMask)
    {
        // Idle instances go first, so no work is spent refreshing them and the slots they free can
        // be taken in the same pass.
        RemoveIdleInstances();
        UpdateInstances();
    }
    // The block is emptied because SetCameraVectors adds to it, and the hash comes last so that it
    // covers the new values. This also runs for cameras that skip the refresh.
    m_Properties.Clear();
    SetCameraVectors(camera);
    m_Properties.ComputeHash();
}

void BillboardBatchManager::SetCameraVectors(const Camera& camera)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f forward = cameraToWorld.GetAxisZ();
    // Dropping the height of the forward axis keeps the cards upright when the camera pitches.
    // Forward (0, 0, 1) gives tangent (-1, 0, 0), normal (0, 0, 1) and an angle of about 1.571.
    Vector3f tangent(-forward.z, 0.0f, forward.x);
    // A camera looking almost straight up or down has too little horizontal direction to
    // normalise, so its own X axis is used.
    if (tangent.x * tangent.x + tangent.z * tangent.z <= 1e-6f)
        tangent = cameraToWorld.GetAxisX();
    else
        tangent = Normalize(tangent);
    const Vector3f normal = Normalize(Vector3f(tangent.z, 0.0f, -tangent.x));
    float angle = std::atan2(-tangent.x, tangent.z);
    // The arc tangent can be negative, and a full turn brings it into the positive range: forward
    // (0, 0, -1) gives -1.571, stored as about 4.712.
    if (angle < 0.0f)
        angle += 6.2831855f;

    const BillboardShaderNames& names = GetBillboardShaderNames();
    const float tangentValue[4] = {tangent.x, tangent.y, tangent.z, 0.0f};
    const float normalValue[4] = {normal.x, normal.y, normal.z, 0.0f};
    m_Properties.AddPropertyVector(names.billboardTangent, tangentValue);
    m_Properties.AddPropertyVector(names.billboardNormal, normalValue);
    m_Properties.AddPropertyFloat(names.cameraXZAngle, angle);
}

BillboardInstance& BillboardBatchManager::AcquireInstance(int treeInstanceID)
{
    // The instance is built inside the map because it cannot be copied. Map nodes do not move, so
    // this reference and the batches' member pointers stay valid until the entry is erased.
    BillboardInstance& instance = m_Instances.try_emplace(treeInstanceID, treeInstanceID).first->second;
    ++instance.inUseCount;
    return instance;
}

void BillboardBatchManager::ReleaseInstance(int treeInstanceID)
{
    // The count stops at zero, and the instance itself stays until RemoveIdleInstances runs.
    if (BillboardInstance* instance = FindInstance(treeInstanceID))
        if (instance->inUseCount > 0)
            --instance->inUseCount;
}

BillboardInstance* BillboardBatchManager::FindInstance(int treeInstanceID)
{
    InstanceMap::iterator found = m_Instances.find(treeInstanceID);
    return found != m_Instances.end() ? &found->second : nullptr;
}

bool BillboardBatchManager::AddToBatch(BillboardInstance& instance)
{
    if (instance.batch != nullptr)
        return true;
    TreeAsset* tree = ResolveTreeAsset(instance.treeInstanceID);
    Quarn::Material* material = nullptr;
    const TreeBillboardData* data = BillboardDataOf(tree, &material);
    if (data == nullptr)
        return false;
    const uint32_t images = data->GetImageCount();
    if (images == 0)
        return false;
    if (images > kBillboardBatchMaxImages)
    {
        const std::string message = FormatString("Tree '%s' have too many billboard images (max %d).",
                                                  ios::ShownText(tree->GetName(), true).c_str(),
                                                  int(kBillboardBatchMaxImages));
        LogOutput(message.c_str(), 0, "", __LINE__, LogModeError, tree->GetInstanceID(), 0);
        return false;
    }

    const int32_t hash = ComputeBillboardMaterialHash(*material);
    BillboardBatch* batch = nullptr;
    // The first batch that fits is taken. One with 3 trees and 20 images accepts a tree with 12
    // images but not one with 13.
    for (BillboardBatch* candidate : m_Batches)
        if (candidate->materialHash == hash && candidate->GetLiveMemberCount() < kBillboardBatchMaxMembers &&
            candidate->GetImageCount() + images <= kBillboardBatchMaxImages)
        {
            batch = candidate;
            break;
        }
    if (batch == nullptr)
    {
        batch = QuarnNew<BillboardBatch>(kMemRenderer, hash);
        m_Batches.insert(batch);
    }

    batch->SetDirty();
    // Reusing an empty slot leaves the other members' slots alone. When there is none, every slot
    // is live and fewer than four are in use, so appending stays within the limit.
    const int freeSlot = batch->GetSlot(nullptr);
    if (freeSlot >= 0)
        batch->members[freeSlot] = &instance;
    else
        batch->members.push_back(&instance);
    // The batch link and the data copy must be in place before RebuildMesh, which reads the slot
    // through the one and the geometry from the other.
    instance.batch = batch;
    instance.data = *data;
    instance.dataCRC = ComputeBillboardDataCRC(*data);
    instance.geometryCRC = ComputeBillboardGeometryCRC(*data);
    RebuildMesh(instance);
    return true;
}

void BillboardBatchManager::RemoveFromBatch(BillboardInstance& instance)
{
    BillboardBatch* batch = instance.batch;
    if (batch == nullptr)
        return;
    WaitForFence(instance);
    const int slot = batch->GetSlot(&instance);
    // The slot is emptied, not erased, since erasing would shift later members away from the slot
    // stored in their meshes.
    if (slot >= 0)
        batch->members[slot] = nullptr;
    instance.batch = nullptr;
    // The batch may be deleted here, so a caller must not use its own pointer to it afterwards
    // unless other members were left.
    if (batch->GetLiveMemberCount() > 0)
        batch->SetDirty();
    else
        DestroyBatch(batch);
    DestroyMesh(instance);
}

void BillboardBatchManager::DestroyBatch(BillboardBatch* batch)
{
    // Members are not touched, so their batch pointers must already be cleared.
    for (BillboardBatch::DrawObject& drawObject : batch->drawObjects)
        DestroyOwnedObject(drawObject.object.GetInstanceID());
    m_Batches.erase(batch);
    QuarnDelete(batch, kMemRenderer);
}

void BillboardBatchManager::RemoveIdleInstances()
{
    for (InstanceMap::iterator it = m_Instances.begin(); it != m_Instances.end();)
    {
        if (it->second.inUseCount == 0)
        {
            RemoveFromBatch(it->second);
            it = m_Instances.erase(it);
        }
        else
            ++it;
    }
}

void BillboardBatchManager::UpdateInstances()
{
    const bool faceCameraPosition = QualityFacesCameraPosition();
    for (auto& entry : m_Instances)
    {
        BillboardInstance& instance = entry.second;
        if (instance.batch == nullptr && !AddToBatch(instance))
            continue;

        // A tree that is gone, or whose material is, leaves its batch.
        Quarn::Material* material = nullptr;
        const TreeBillboardData* data = BillboardDataOf(ResolveTreeAsset(instance.treeInstanceID), &material);
        if (data == nullptr)
        {
            RemoveFromBatch(instance);
            continue;
        }

        BillboardBatch* batch = instance.batch;
        const int32_t hash = ComputeBillboardMaterialHash(*material);
        if (hash != batch->materialHash || faceCameraPosition != m_FaceCameraPosition)
        {
            // Other members may still need the old hash, so a shared batch is left and a new place
            // sought. If trees A and B change material together, A moves out, and B, now alone,
            // lets the batch take the new hash.
            if (batch->GetLiveMemberCount() > 1)
            {
                RemoveFromBatch(instance);
                AddToBatch(instance);
                continue;
            }
            batch->materialHash = hash;
            batch->SetDirty();
        }

        const uint32_t images = data->GetImageCount();
        // If the other members hold 24 images and this tree grows from 6 to 10, the total of 34 is
        // over the limit and the tree has to move.
        if (images != instance.data.GetImageCount() && batch->GetImageCount(&instance) + images > kBillboardBatchMaxImages)
        {
            RemoveFromBatch(instance);
            AddToBatch(instance);
            continue;
        }

        // The copies are refreshed before the mesh is rebuilt from them.
        const uint32_t dataCRC = ComputeBillboardDataCRC(*data);
        const uint32_t geometryCRC = ComputeBillboardGeometryCRC(*data);
        if (dataCRC == instance.dataCRC && geometryCRC == instance.geometryCRC)
            continue;
        instance.data = *data;
        // Changed sizes, image rectangles or extra bytes only mark the batch for refreshing; the
        // mesh is rebuilt for changed geometry alone.
        if (dataCRC != instance.dataCRC)
        {
            batch->SetDirty();
            instance.dataCRC = dataCRC;
        }
        if (geometryCRC != instance.geometryCRC)
        {
            RebuildMesh(instance);
            instance.geometryCRC = geometryCRC;
        }
    }
    // Stored after the loop so that every instance is compared with the previous setting.
    m_FaceCameraPosition = faceCameraPosition;
}

void BillboardBatchManager::RebuildMesh(BillboardInstance& instance)
{
    DestroyMesh(instance);
    instance.mesh = CreateBillboardMesh(instance.data, instance.batch != nullptr ? instance.batch->GetSlot(&instance) : 0);
}
