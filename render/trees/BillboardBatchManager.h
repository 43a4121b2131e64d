#pragma once
#include "core/memory/DynamicArray.h"
#include "core/memory/LabelledAllocator.h"
#include "render/mesh/VertexData.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/trees/TreeAsset.h"
#include <cstdint>
#include <map>
#include <set>

class Camera;
class Mesh;
class Object;
struct BillboardBatch;

// Up to this many trees share one batch, and their images together stay
// within the image limit.
enum
{
    kBillboardBatchMaxMembers = 4,
    kBillboardBatchMaxImages = 32,
};

// One tree drawn as a billboard: copies of the tree's billboard data, the
// change-detection CRCs, its batch and its own small mesh.
struct BillboardInstance
{
    explicit BillboardInstance(int tree) : treeInstanceID(tree) {}
    ~BillboardInstance();
    BillboardInstance(const BillboardInstance&) = delete;
    BillboardInstance& operator=(const BillboardInstance&) = delete;

    int treeInstanceID;
    // 0 makes the instance removable at the next camera render.
    int inUseCount = 0;
    uint32_t dataCRC = 0;
    uint32_t geometryCRC = 0;
    BillboardBatch* batch = nullptr;
    TreeBillboardData data;
    // The instance's billboard mesh, held by instance ID: at engine shut-down
    // every object may be destroyed before the manager is.
    PPtr<Mesh> mesh;
    // The device CPU fence of the render thread's last use of the mesh, 0
    // when none; the mesh is destroyed only after the fence has passed.
    uint32_t fence = 0;
};

// Trees that share a material and one set of per-batch shader values. A
// removed member leaves a null slot, which the next member takes.
struct BillboardBatch
{
    explicit BillboardBatch(int32_t hash) : materialHash(hash), members(kMemRenderer) {}

    // An engine object the drawing code makes for the batch, with the flag
    // that says its values must be refreshed.
    struct DrawObject
    {
        PPtr<Object> object;
        bool dirty = true;
    };

    int32_t materialHash;
    DrawObject drawObjects[2];
    dynamic_array<BillboardInstance*> members;

    void SetDirty() { drawObjects[0].dirty = drawObjects[1].dirty = true; }
    int GetLiveMemberCount() const;
    // The image count of the live members, leaving out one of them (or none).
    uint32_t GetImageCount(const BillboardInstance* except = nullptr) const;
    // The member's slot, -1 when it is not a member.
    int GetSlot(const BillboardInstance* instance) const;
};

// Keeps a billboard instance per tree, packs the instances into batches and
// sets the camera-facing values before every camera render. One process-wide
// manager exists between engine start-up and clean-up. Main thread only.
class BillboardBatchManager
{
public:
    typedef std::map<int, BillboardInstance, std::less<int>, LabelledAllocator<std::pair<const int, BillboardInstance>>> InstanceMap;
    typedef std::set<BillboardBatch*, std::less<BillboardBatch*>, LabelledAllocator<BillboardBatch*>> BatchSet;

    // Registers OnBeforeCameraRender in the before-camera-render list; the
    // destructor removes it and frees every instance and batch.
    BillboardBatchManager();
    ~BillboardBatchManager();
    BillboardBatchManager(const BillboardBatchManager&) = delete;
    BillboardBatchManager& operator=(const BillboardBatchManager&) = delete;

    // The entry of the before-camera-render list (its context is the camera).
    static void BeforeCameraRenderCallback(void* camera, float, float, float);
    // Unless the camera's culling mask is exactly 0x80000000 the idle
    // instances are freed and the others refreshed; then the property block
    // receives the camera-facing values and its hash.
    void OnBeforeCameraRender(const Camera& camera);

    // The tree's instance, made when missing; its in-use count goes up by one.
    BillboardInstance& AcquireInstance(int treeInstanceID);
    // The in-use count goes down by one (an unknown tree is ignored).
    void ReleaseInstance(int treeInstanceID);
    BillboardInstance* FindInstance(int treeInstanceID);

    // Puts the instance into a batch (true when it is in one afterwards).
    bool AddToBatch(BillboardInstance& instance);
    // Takes the instance out of its batch and destroys its mesh.
    void RemoveFromBatch(BillboardInstance& instance);
    void RemoveIdleInstances();
    void UpdateInstances();
    void SetCameraVectors(const Camera& camera);

    const InstanceMap& GetInstances() const { return m_Instances; }
    const BatchSet& GetBatches() const { return m_Batches; }
    const MaterialPropertyBlock& GetPropertyBlock() const { return m_Properties; }

private:
    // Destroys the instance's mesh (after its fence) and builds it again for
    // the instance's slot.
    void RebuildMesh(BillboardInstance& instance);
    void DestroyBatch(BillboardBatch* batch);

    InstanceMap m_Instances;
    BatchSet m_Batches;
    bool m_FaceCameraPosition = false;
    MaterialPropertyBlock m_Properties;
};

// The process-wide manager; null outside the engine's life.
BillboardBatchManager* GetBillboardBatchManager();

// The shader property names of billboards, registered at start-up.
struct BillboardShaderNames
{
    FastPropertyName mainTex, bumpMap, cutoff, shininess;
    FastPropertyName billboardTangent, billboardNormal, cameraXZAngle;
    FastPropertyName treeInfo[kBillboardBatchMaxMembers];
    FastPropertyName treeSize[kBillboardBatchMaxMembers];
    FastPropertyName imageTexCoords[kBillboardBatchMaxImages];
    FastPropertyName instanceData;
    // The index of "BILLBOARD_FACE_CAMERA_POS" in the keyword registry.
    int faceCameraPositionKeyword;
};
const BillboardShaderNames& GetBillboardShaderNames();

// The (format, dimension) of each channel of a billboard mesh.
const ChannelFormat* GetBillboardVertexFormats();
// A mesh made by code (hide flags 61) holding the corner vertices in texture
// coordinate 0, the slot in the alpha byte of the colour, zero positions and
// zero texture coordinate 1, with one triangle sub-mesh of the indices.
Mesh* CreateBillboardMesh(const TreeBillboardData& data, int slot);
// CRC-32 of the values the shader receives per tree (sizes, image
// rectangles, extra bytes) and of the card's geometry (vertices, indices).
uint32_t ComputeBillboardDataCRC(const TreeBillboardData& data);
uint32_t ComputeBillboardGeometryCRC(const TreeBillboardData& data);
// Zeroes the per-instance and per-batch vectors on the material, so that
// materials that differ only in them hash alike, then answers its CRC.
int32_t ComputeBillboardMaterialHash(Quarn::Material& material);

// The corner geometry of one billboard as the batching code reads it.
struct BillboardGeometry
{
    const Vector2f* vertices;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
};

// One tree of a batched draw, 32 bytes: position, a packed word whose top
// byte selects the billboard geometry, and four floats of per-instance data.
struct BillboardInstanceRecord
{
    float position[3];
    uint32_t packed;
    float instanceData[4];
};
static_assert(sizeof(BillboardInstanceRecord) == 32, "billboard instance records are 32 bytes");

struct BillboardBatchGeometryResult
{
    uint32_t recordsProcessed;
    uint16_t* indexEnd;
};

// Expands instance records into batch geometry: for each record its
// billboard's indices, rebased by the running base vertex, and a 40-byte
// vertex per corner (position, packed word, corner, the four instance
// floats). wordCount / 8 records are read; a record whose top byte names no
// geometry entry writes nothing. Reports the vertices written (final base
// minus the initial one) and the indices written.
BillboardBatchGeometryResult WriteBillboardBatchGeometry(void* vertexOut, uint16_t* indexOut, uint32_t baseVertex,
                                                         const BillboardGeometry* geometry, uint32_t geometryCount,
                                                         const BillboardInstanceRecord* records, uint32_t wordCount,
                                                         uint32_t& outVertices, uint32_t& outIndices);
