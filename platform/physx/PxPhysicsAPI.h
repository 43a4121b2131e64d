#pragma once
// Our physics kit: the objects and operations the engine's physics
// integration calls, with Bullet doing the simulation beneath. Every value is
// single precision here whatever precision Bullet was built with; the layer
// converts at its boundary. Nothing here includes engine headers.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace physx
{
typedef float PxReal;
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;

// The one kit version the layer accepts.
enum { PX_PHYSICS_VERSION = 0x03030100 };

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator*(PxReal s) const { return PxVec3(x * s, y * s, z * s); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxReal dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    PxReal magnitude() const { return std::sqrt(dot(*this)); }
};

// Double-precision position of a character controller.
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxTransform operator*(const PxTransform& o) const { return PxTransform(transform(o.p), q * o.q); }
    PxTransform getInverse() const
    {
        const PxQuat inv = q.getConjugate();
        return PxTransform(inv.rotate(-p), inv);
    }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

// ---------------------------------------------------------------------------
// Start-up

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // 16-byte aligned memory of `size` bytes.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
    };
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxFoundation
{
public:
    void release();
    PxAllocatorCallback& getAllocatorCallback() { return *m_Allocator; }
    PxErrorCallback& getErrorCallback() { return *m_Error; }

    PxAllocatorCallback* m_Allocator = nullptr;
    PxErrorCallback* m_Error = nullptr;
};

// Null for any version but PX_PHYSICS_VERSION, when a foundation exists
// already, or while creation is made to fail for testing. Every allocation of
// the layer and of Bullet goes through the allocator from here on.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The live foundation, or null.
PxFoundation* PxGetFoundationOrNull();
// Test switch: while set, PxCreateFoundation answers null.
void PxSetFoundationCreationFailsForTesting(bool fails);

// Memory of the layer's own containers, from the foundation's allocator.
void* PxAllocate(size_t size, const char* typeName, const char* file, int line);
void PxDeallocate(void* ptr);
template<class T>
struct PxStlAllocator
{
    typedef T value_type;
    PxStlAllocator() = default;
    template<class U>
    PxStlAllocator(const PxStlAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(PxAllocate(n * sizeof(T), "PxStlAllocator", __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) { PxDeallocate(p); }
    template<class U>
    bool operator==(const PxStlAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const PxStlAllocator<U>&) const { return false; }
};
template<class T>
using PxVector = std::vector<T, PxStlAllocator<T>>;

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};

class PxProfileZoneManager;
class PxScene;
class PxSceneDesc;
class PxMaterial;
class PxRigidDynamic;
class PxRigidStatic;
class PxHeightField;
class PxCloth;
class PxClothFabric;
struct PxClothParticle;
struct PxHeightFieldDesc;
class PxConvexMesh;
class PxTriangleMesh;
struct PxConvexMeshDesc;
struct PxTriangleMeshDesc;
class PxInputStream;
class PxOutputStream;

class PxPhysics
{
public:
    void release();
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    PxFoundation& getFoundation() { return *m_Foundation; }

    // Null (with an error report) for an invalid description.
    PxScene* createScene(const PxSceneDesc& desc);
    PxU32 getNbScenes() const { return m_SceneCount; }

    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const { return (PxU32)m_Materials.size(); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    // Null (with an error report) for empty or out-of-range data.
    PxConvexMesh* createConvexMesh(const PxConvexMeshDesc& desc);
    PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc);
    // From cooked bytes: null (with an error report) unless the stream holds
    // a whole cooked mesh of that kind with every count and index in range.
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    // Height fields are not simulated by this layer: reports and answers null.
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc);
    // Null (with a report) unless cloth is registered and there is one
    // particle per fabric particle.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags);

    // The feature switches, in the order the engine enables them.
    bool m_Articulations = false, m_HeightFields = false, m_Cloth = false, m_Particles = false;

    // Layer internals.
    PxFoundation* m_Foundation = nullptr;
    PxTolerancesScale m_Scale;
    PxU32 m_SceneCount = 0;
    PxVector<PxMaterial*> m_Materials;
    void removeMaterial(PxMaterial* material);
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, PxProfileZoneManager* profileZoneManager = nullptr);
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();
// Whether the extensions and the vehicle library are initialised.
bool PxExtensionsInitialized();
bool PxVehicleSDKInitialized();

struct PxPlatform
{
    enum Enum { ePC = 0, eXENON = 1, ePLAYSTATION3 = 2, eARM = 3 };
};

struct PxMeshPreprocessingFlag
{
    enum Enum { eWELD_VERTICES = 1, eREMOVE_UNREFERENCED_VERTICES = 2, eREMOVE_DUPLICATED_TRIANGLES = 4 };
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& sc) : scale(sc) {}
    PxPlatform::Enum targetPlatform = PxPlatform::ePC;
    PxReal skinWidth = 0.025f;
    PxReal areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    PxTolerancesScale scale;
    PxU32 meshPreprocessParams = 0;
    PxU32 meshCookingHint = 0;
    PxReal meshSizePerformanceTradeOff = 0.55f;
};

class PxCooking
{
public:
    void release();
    const PxCookingParams& getParams() const { return m_Params; }
    void setParams(const PxCookingParams& params) { m_Params = params; }

    // Cook the description into the stream; false (with an error report) for
    // empty or out-of-range data. A convex cook with eCOMPUTE_CONVEX keeps
    // the hull of the points; a triangle cook drops degenerate triangles
    // (the remap table names each kept triangle's source) and reverses the
    // winding with eFLIPNORMALS.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream);
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream);

    explicit PxCooking(const PxCookingParams& params) : m_Params(params) {}
    PxCookingParams m_Params;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// ---------------------------------------------------------------------------
// Tasks

class PxBaseTask;
class PxTaskManager;

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    // Runs the task some time later (task.run(), then task.release()).
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void submit(PxBaseTask& task) { m_Dispatcher->submitTask(task); }
    PxCpuDispatcher* m_Dispatcher = nullptr;
};

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called once the task has run.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// A task with a reference count and an optional continuation: when the count
// drops to zero the task is submitted to the task manager's dispatcher; once
// it has run, its release drops one reference of the continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
    {
        mRefCount = 1;
        mCont = continuation;
        mTm = &tm;
        if (mCont != nullptr)
            mCont->addReference();
    }
    void setContinuation(PxBaseTask* continuation)
    {
        setContinuation(*continuation->getTaskManager(), continuation);
    }
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override { mRefCount.fetch_add(1, std::memory_order_acq_rel); }
    void removeReference() override
    {
        if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            mTm->submit(*this);
    }
    PxI32 getReference() const override { return mRefCount.load(std::memory_order_acquire); }
    void release() override
    {
        PxBaseTask* cont = mCont;
        mCont = nullptr;
        if (cont != nullptr)
            cont->removeReference();
    }

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
};

// ---------------------------------------------------------------------------
// Filtering

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

struct PxFilterObjectFlag
{
    enum Enum { eKINEMATIC = 1 << 4, eTRIGGER = 1 << 5 };
};
struct PxFilterObjectType
{
    enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};
typedef PxU32 PxFilterObjectAttributes;
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes attr) { return (attr & PxFilterObjectFlag::eTRIGGER) != 0; }

struct PxFilterFlag
{
    enum Enum { eKILL = 1 << 0, eSUPPRESS = 1 << 1, eCALLBACK = 1 << 2, eDEFAULT = 0 };
};
typedef PxU32 PxFilterFlags;

struct PxPairFlag
{
    enum Enum
    {
        eSOLVE_CONTACT = 1 << 0,
        eMODIFY_CONTACTS = 1 << 1,
        eNOTIFY_TOUCH_FOUND = 1 << 2,
        eNOTIFY_TOUCH_PERSISTS = 1 << 3,
        eNOTIFY_TOUCH_LOST = 1 << 4,
        eNOTIFY_THRESHOLD_FORCE_FOUND = 1 << 6,
        eNOTIFY_THRESHOLD_FORCE_PERSISTS = 1 << 7,
        eNOTIFY_THRESHOLD_FORCE_LOST = 1 << 8,
        eNOTIFY_CONTACT_POINTS = 1 << 9,
        eCCD_LINEAR = 1 << 10,
        ePRE_SOLVER_VELOCITY = 1 << 11,
        ePOST_SOLVER_VELOCITY = 1 << 12,
        eCONTACT_DEFAULT = eSOLVE_CONTACT,
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST,
    };
};
typedef PxU32 PxPairFlags;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock,
                                                  PxU32 constantBlockSize);
// Kit default: solid pairs solve contacts, pairs with a trigger report found
// and lost.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);

// ---------------------------------------------------------------------------
// Geometry, materials, shapes, actors

struct PxGeometryType
{
    enum Enum { eSPHERE, ePLANE, eCAPSULE, eBOX, eCONVEXMESH, eTRIANGLEMESH, eHEIGHTFIELD, eINVALID = -1 };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxBoxGeometry(PxVec3(hx, hy, hz)) {}
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    PxReal radius = 0;
};

// A capsule along the local x axis: two half-spheres of `radius` whose centres
// are `halfHeight` from the origin.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    PxReal radius = 0;
    PxReal halfHeight = 0;
};

// Meshes: made by the layer from vertex and index data (the cooking and the
// meshes' stored format sit above it).
struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxConvexFlag
{
    enum Enum { eCOMPUTE_CONVEX = 1 << 2 };
};

struct PxConvexMeshDesc
{
    // PxVec3 points.
    PxBoundedData points;
    // With eCOMPUTE_CONVEX cooking keeps only the hull of the points, at most
    // vertexLimit of them.
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};

struct PxMeshFlag
{
    enum Enum { eFLIPNORMALS = 1 << 0, e16_BIT_INDICES = 1 << 1 };
};

struct PxTriangleMeshDesc
{
    // PxVec3 points and triangles of three PxU32 indices (PxU16 with
    // e16_BIT_INDICES).
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    PxReal convexEdgeThreshold = 0.001f;
    // For each triangle, the index of the source triangle it came from; null
    // keeps the identity.
    const PxU32* remap = nullptr;
};

// Byte streams of the cooking: cooked meshes are written to an output stream
// and read back from an input stream.
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    // Answers the number of bytes written.
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Answers the number of bytes read (fewer at the end of the data).
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

// The cooked form of this layer. A header of six little-endian words:
// magic "QCMH", version, kind (1 convex, 2 triangle mesh), vertex count,
// triangle count (0 for convex), flags (bit 0: triangles flipped). Then the
// vertices as three floats each; a triangle mesh follows them with three
// 16-bit indices per triangle and one 32-bit source-triangle index per
// triangle (the remap table).
enum
{
    kPxCookedMagic = 0x484D4351, // "QCMH"
    kPxCookedVersion = 1,
    kPxCookedConvex = 1,
    kPxCookedTriangles = 2,
    kPxCookedMaxHullVertices = 256,
    kPxCookedMaxVertices = 65536,
    kPxCookedMaxTriangles = 1 << 21,
};

struct PxMeshImpl;

// Kit objects the engine holds without knowing their kind (meshes): each
// releases itself.
class PxBase
{
public:
    virtual ~PxBase() = default;
    virtual void release() = 0;
};

class PxConvexMesh : public PxBase
{
public:
    void release() override;
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxMeshImpl* m_Impl = nullptr;
};

class PxTriangleMesh : public PxBase
{
public:
    void release() override;
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getNbTriangles() const;
    // Three indices per triangle.
    const PxU32* getTriangles() const;
    // The source triangle of each triangle.
    const PxU32* getTrianglesRemap() const;
    PxMeshImpl* m_Impl = nullptr;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh) : PxGeometry(PxGeometryType::eCONVEXMESH), convexMesh(mesh) {}
    PxConvexMesh* convexMesh = nullptr;
};

// Triangle meshes are for static and kinematic actors.
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh) : PxGeometry(PxGeometryType::eTRIANGLEMESH), triangleMesh(mesh) {}
    PxTriangleMesh* triangleMesh = nullptr;
};

struct PxCombineMode
{
    enum Enum { eAVERAGE = 0, eMIN = 1, eMULTIPLY = 2, eMAX = 3 };
};

class PxMaterial
{
public:
    void release();
    void setStaticFriction(PxReal v) { m_StaticFriction = v; }
    PxReal getStaticFriction() const { return m_StaticFriction; }
    void setDynamicFriction(PxReal v) { m_DynamicFriction = v; }
    PxReal getDynamicFriction() const { return m_DynamicFriction; }
    void setRestitution(PxReal v) { m_Restitution = v; }
    PxReal getRestitution() const { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) { m_FrictionCombine = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) { m_RestitutionCombine = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void* userData = nullptr;

    PxPhysics* m_Physics = nullptr;
    PxReal m_StaticFriction = 0, m_DynamicFriction = 0, m_Restitution = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
};

struct PxShapeFlag
{
    enum Enum { eSIMULATION_SHAPE = 1 << 0, eSCENE_QUERY_SHAPE = 1 << 1, eTRIGGER_SHAPE = 1 << 2, eVISUALIZATION = 1 << 3 };
};
typedef PxU32 PxShapeFlags;

class PxRigidActor;
struct PxShapeImpl;

class PxShape
{
public:
    void release();
    PxGeometryType::Enum getGeometryType() const;
    bool getBoxGeometry(PxBoxGeometry& geometry) const;
    bool getSphereGeometry(PxSphereGeometry& geometry) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const;
    // A capsule shape takes the new size (false, with a report, for other
    // shapes or a bad size).
    bool setCapsuleGeometry(const PxCapsuleGeometry& geometry);
    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const;
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const;
    void setQueryFilterData(const PxFilterData& data);
    PxFilterData getQueryFilterData() const;
    void setFlag(PxShapeFlag::Enum flag, bool value);
    PxShapeFlags getFlags() const;
    PxRigidActor* getActor() const;
    PxMaterial* getMaterial() const;
    void setMaterial(PxMaterial* material);
    void* userData = nullptr;

    PxShapeImpl* m_Impl = nullptr;
};

struct PxActorType
{
    enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1 };
};
struct PxActorTypeSelectionFlag
{
    enum Enum { eRIGID_STATIC = 1 << 0, eRIGID_DYNAMIC = 1 << 1 };
};
typedef PxU32 PxActorTypeSelectionFlags;

struct PxActorFlag
{
    enum Enum { eVISUALIZATION = 1 << 0, eDISABLE_GRAVITY = 1 << 1, eSEND_SLEEP_NOTIFIES = 1 << 2, eDISABLE_SIMULATION = 1 << 3 };
};
typedef PxU32 PxActorFlags;

struct PxActorImpl;

class PxActor
{
public:
    // Removes the actor from its scene (its pairs are reported lost) and
    // frees it with its shapes.
    void release();
    PxActorType::Enum getType() const;
    PxScene* getScene() const;
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxActorFlags getActorFlags() const;
    void* userData = nullptr;

    PxActorImpl* m_Impl = nullptr;
};

class PxRigidActor : public PxActor
{
public:
    PxTransform getGlobalPose() const;
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose = PxTransform());
    PxU32 getNbShapes() const;
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
};

class PxRigidStatic : public PxRigidActor
{
};

struct PxForceMode
{
    enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

struct PxRigidDynamicFlag
{
    enum Enum { eKINEMATIC = 1 << 0, eENABLE_CCD = 1 << 1 };
};
typedef PxU32 PxRigidDynamicFlags;

class PxRigidDynamic : public PxRigidActor
{
public:
    void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value);
    PxRigidDynamicFlags getRigidDynamicFlags() const;
    // Kinematic bodies only: the pose reached at the next step.
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    void setMass(PxReal mass);
    PxReal getMass() const;
    PxReal getInvMass() const;
    // A zero component is an infinite inertia on that axis.
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    PxVec3 getMassSpaceInertiaTensor() const;
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const;
    void setLinearDamping(PxReal damping);
    PxReal getLinearDamping() const;
    void setAngularDamping(PxReal damping);
    PxReal getAngularDamping() const;
    void setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters = 1);
    void getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const;
    // Mass-normalised kinetic energy below which the body may sleep.
    void setSleepThreshold(PxReal threshold);
    PxReal getSleepThreshold() const;
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getLinearVelocity() const;
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
};

struct PxRigidBodyExt
{
    // Mass `mass`; inertia from the shapes (uniform density) about the centre
    // of mass, which goes to massLocalPose when given, else to the actor origin.
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose = nullptr);
};

// ---------------------------------------------------------------------------
// Simulation events

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_0 = 1 << 0,
        eREMOVED_SHAPE_1 = 1 << 1,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 1 << 2,
        eACTOR_PAIR_LOST_TOUCH = 1 << 3,
        eINTERNAL_HAS_IMPULSES = 1 << 4,
    };
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU32 contactCount = 0;
    // PxContactPairFlag bits.
    PxU32 flags = 0;
    // The event bits of PxPairFlag: touch found, persists, lost.
    PxPairFlags events = 0;
    // Copies up to bufferSize points starting at startIndex; answers how many.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    const PxContactPairPoint* m_Points = nullptr;
};

struct PxContactPairHeaderFlag
{
    enum Enum { eDELETED_ACTOR_0 = 1 << 0, eDELETED_ACTOR_1 = 1 << 1 };
};

struct PxContactPairHeader
{
    PxActor* actors[2] = {nullptr, nullptr};
    PxU32 flags = 0;
};

struct PxTriggerPairFlag
{
    enum Enum { eREMOVED_SHAPE_TRIGGER = 1 << 0, eREMOVED_SHAPE_OTHER = 1 << 1 };
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST.
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU32 flags = 0;
};

// A joint's constraint as the break report shows it: the force it held when
// it broke. No joint is made by this layer.
class PxConstraint
{
public:
    void getForce(PxVec3& linear, PxVec3& angular) const
    {
        linear = m_LinearForce;
        angular = m_AngularForce;
    }
    PxVec3 m_LinearForce, m_AngularForce;
};
struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};


// ---------------------------------------------------------------------------
// Cloth: a fabric (the particles' links, made from a triangle mesh) and
// cloth objects simulated by the scene they are added to, in their own frame
// (the global pose). Bullet's soft body does the solving; motion constraints,
// separation constraints, collision spheres and tethers are projections the
// layer applies after every solver substep.

struct PxClothParticle
{
    PxVec3 pos;
    // 0: the particle is fixed.
    PxReal invWeight = 1;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};

// Centre and radius: collision spheres, motion constraints (a particle stays
// inside) and separation constraints (a particle stays outside).
struct PxClothCollisionSphere
{
    PxVec3 pos;
    PxReal radius = 0;
    PxClothCollisionSphere() = default;
    PxClothCollisionSphere(const PxVec3& p, PxReal r) : pos(p), radius(r) {}
};
typedef PxClothCollisionSphere PxClothParticleMotionConstraint;
typedef PxClothCollisionSphere PxClothParticleSeparationConstraint;

struct PxClothFabricPhaseType
{
    enum Enum { eINVALID = 0, eVERTICAL = 1, eHORIZONTAL = 2, eBENDING = 3, eSHEARING = 4, eCOUNT = 5 };
};

struct PxClothStretchConfig
{
    PxReal stiffness = 1;
    PxReal stiffnessMultiplier = 1;
    PxReal compressionLimit = 1;
    PxReal stretchLimit = 1;
};

struct PxClothTetherConfig
{
    PxReal stiffness = 1;
    PxReal stretchLimit = 1;
};

struct PxClothFlag
{
    enum Enum { eGPU = 1 << 0, eSWEPT_CONTACT = 1 << 1 };
};

struct PxClothMeshDesc
{
    // PxVec3 positions; inverse weights (PxReal); triangles of three indices
    // (PxU16 with e16_BIT_INDICES).
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxU32 flags = 0;
};

struct PxClothFabricImpl;
class PxClothFabric : public PxBase
{
public:
    void release() override;
    PxU32 getNbParticles() const;
    PxClothFabricImpl* m_Impl = nullptr;
};

// Null (with a report) for empty or out-of-range data. With geodesic tethers
// each particle is tied to its nearest fixed particle along the links.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxClothImpl;
class PxCloth
{
public:
    void release();
    PxClothFabric* getFabric() const;
    PxU32 getNbParticles() const;
    PxScene* getScene() const;

    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;
    void setTetherConfig(const PxClothTetherConfig& config);
    PxClothTetherConfig getTetherConfig() const;
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxActorFlags getActorFlags() const;
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    PxU32 getClothFlags() const;
    void setDampingCoefficient(const PxVec3& damping);
    PxVec3 getDampingCoefficient() const;
    void setInertiaScale(PxReal scale);
    PxReal getInertiaScale() const;
    void setFrictionCoefficient(PxReal friction);
    PxReal getFrictionCoefficient() const;
    void setCollisionMassScale(PxReal scale);
    PxReal getCollisionMassScale() const;
    void setSolverFrequency(PxReal frequency);
    PxReal getSolverFrequency() const;
    void setSleepLinearVelocity(PxReal velocity);
    PxReal getSleepLinearVelocity() const;

    // Four indices per virtual particle (three particles and a weight
    // index), three weights per weight entry; 0 counts remove them.
    void setVirtualParticles(PxU32 numParticles, const PxU32* triangleVertexAndWeightIndices, PxU32 numWeights,
                             const PxVec3* triangleVertexWeightTable);
    PxU32 getNbVirtualParticles() const;
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count);
    PxU32 getNbCollisionSpheres() const;
    // A tapered capsule between two of the collision spheres.
    void addCollisionCapsule(PxU32 first, PxU32 second);
    PxU32 getNbCollisionCapsules() const;
    // One per particle (null clears them).
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
    PxU32 getNbMotionConstraints() const;
    bool getMotionConstraints(PxClothParticleMotionConstraint* out) const;
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints);
    PxU32 getNbSeparationConstraints() const;

    void setGlobalPose(const PxTransform& pose);
    PxTransform getGlobalPose() const;
    void setTargetPose(const PxTransform& pose);
    // Current and previous positions (previous null: the same, at rest).
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous);
    void clearInterpolation();
    // The particles in the cloth's frame, valid until the next step.
    const PxClothParticle* lockParticleData() const;
    // The world box of the particles, half extents scaled by inflation.
    PxBounds3 getWorldBounds(float inflation = 1.01f) const;

    void* userData = nullptr;
    PxClothImpl* m_Impl = nullptr;
};

// ---------------------------------------------------------------------------
// Scene

struct PxSceneFlag
{
    enum Enum
    {
        eENABLE_ACTIVETRANSFORMS = 1 << 1,
        eENABLE_CCD = 1 << 2,
        eDISABLE_CCD_RESWEEP = 1 << 3,
        eADAPTIVE_FORCE = 1 << 4,
    };
};
typedef PxU32 PxSceneFlags;

class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
    bool isValid() const { return filterShader != nullptr && cpuDispatcher != nullptr; }

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags = 0;
    PxReal bounceThresholdVelocity;
};

struct PxHitFlag
{
    enum Enum { ePOSITION = 1 << 0, eIMPACT = 1 << 1, eNORMAL = 1 << 2, eDISTANCE = 1 << 3, eUV = 1 << 4, eDEFAULT = 15 };
};
typedef PxU32 PxHitFlags;

struct PxQueryFlag
{
    enum Enum { eSTATIC = 1 << 0, eDYNAMIC = 1 << 1, ePREFILTER = 1 << 2, ePOSTFILTER = 1 << 3, eANY_HIT = 1 << 4, eNO_BLOCK = 1 << 5 };
};
typedef PxU32 PxQueryFlags;

struct PxQueryHitType
{
    enum Enum { eNONE = 0, eTOUCH = 1, eBLOCK = 2 };
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& fd, PxQueryFlags f) : data(fd), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxActorShape
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
};

struct PxRaycastHit : PxActorShape
{
    PxU32 faceIndex = 0xFFFFFFFF;
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0;
    PxReal u = 0, v = 0;
};

struct PxOverlapHit : PxActorShape
{
    PxU32 faceIndex = 0xFFFFFFFF;
};

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxRaycastHit& hit) = 0;
};

// Receives a query's hits: the nearest blocking hit, and touches in batches
// of at most maxNbTouches. Every batch is handed to processTouches (the last,
// partial one too); a false answer stops the query. After the query nbTouches
// holds the size of the last batch, which stays in the buffer.
template<class HitType>
class PxHitCallback
{
public:
    PxHitCallback(HitType* touchBuffer, PxU32 touchBufferSize) : touches(touchBuffer), maxNbTouches(touchBufferSize) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

template<class HitType>
class PxHitBuffer : public PxHitCallback<HitType>
{
public:
    PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 touchBufferSize = 0) : PxHitCallback<HitType>(touchBuffer, touchBufferSize) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 index) const { return this->touches[index]; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

struct PxSceneImpl;

class PxScene
{
public:
    void release();
    PxPhysics& getPhysics() { return *m_Physics; }
    void setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const;
    void setBounceThresholdVelocity(PxReal velocity);
    PxReal getBounceThresholdVelocity() const;
    void setSimulationEventCallback(PxSimulationEventCallback* callback);
    PxSimulationEventCallback* getSimulationEventCallback() const;
    PxSceneFlags getFlags() const;
    PxCpuDispatcher* getCpuDispatcher() const;
    PxTaskManager* getTaskManager() const;

    void addActor(PxActor& actor);
    void removeActor(PxActor& actor);
    // Cloths step with the scene, in its gravity.
    void addCloth(PxCloth& cloth);
    void removeCloth(PxCloth& cloth);
    PxU32 getNbCloths() const;
    PxU32 getCloths(PxCloth** buffer, PxU32 bufferSize) const;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Hands one step of dt to the dispatcher and returns at once; the
    // completion task (when given) runs once the step is done.
    void simulate(PxReal dt, PxBaseTask* completionTask = nullptr);
    // With block, waits for the step; then delivers the simulation events on
    // this thread. False while a step is still running (block false).
    bool fetchResults(bool block = false);
    bool checkResults(bool block = false);

    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;
    // Shapes that really touch the box (an exact contact test), all as touches.
    bool overlap(const PxBoxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;

    // Test hook: constraints of this system never break (there is no joint);
    // a queued break is reported at the next fetch.
    void queueConstraintBreakForTesting(const PxConstraintInfo& info);

    PxPhysics* m_Physics = nullptr;
    PxSceneImpl* m_Impl = nullptr;
};

// Single-geometry queries.
struct PxGeometryQuery
{
    // At most one hit per call here (maxHits 0 gives none); answers the count.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
                         PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
    // The world box of the geometry at the pose, each half extent scaled by
    // inflation about the centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
};

// ---------------------------------------------------------------------------
// Character controllers

class PxController;
class PxControllerManager;

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
    virtual ~PxUserControllerHitReport() = default;
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    // True: the two controllers collide.
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxCapsuleControllerDesc
{
    PxExtendedVec3 position;
    PxReal radius = 0.5f;
    PxReal height = 1.0f;
    PxMaterial* material = nullptr;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* userData = nullptr;
};

// A bare controller: a kinematic actor with one capsule shape standing up
// along y. Moving controllers is not part of this layer.
class PxController
{
public:
    void release();
    PxRigidDynamic* getActor() const { return m_Actor; }
    PxUserControllerHitReport* getReportCallback() const { return m_Report; }
    void* getUserData() const { return m_UserData; }
    void setUserData(void* data) { m_UserData = data; }

    PxControllerManager* m_Manager = nullptr;
    PxRigidDynamic* m_Actor = nullptr;
    PxUserControllerHitReport* m_Report = nullptr;
    void* m_UserData = nullptr;
};

class PxControllerManager
{
public:
    void release();
    // Null once the scene was released.
    PxScene* getScene() const { return m_Scene; }
    // Null (with an error report) without a material or with a bad size.
    PxController* createController(const PxCapsuleControllerDesc& desc);
    PxU32 getNbControllers() const { return (PxU32)m_Controllers.size(); }
    // Releases the controllers and leaves the scene (also done when the
    // scene is released first).
    void DetachFromScene();
    PxController* getController(PxU32 index) const { return m_Controllers[index]; }

    PxScene* m_Scene = nullptr;
    PxVector<PxController*> m_Controllers;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// ---------------------------------------------------------------------------
// Batch queries (vehicle suspension rays)

typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                            const void* constantBlock, PxU32 constantBlockSize,
                                                            PxHitFlags& hitFlags);

struct PxRaycastQueryResult
{
    PxRaycastHit block;
    bool hasBlock = false;
    void* userData = nullptr;
};

struct PxBatchQueryDesc
{
    PxBatchQueryDesc(PxU32 maxRaycasts) : maxRaycastsPerExecute(maxRaycasts) {}
    PxU32 maxRaycastsPerExecute;
    PxRaycastQueryResult* raycastResults = nullptr;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
};

class PxBatchQuery
{
public:
    void release();
    // Queues one ray (dropped with an error report beyond the description's
    // room); execute runs the queued rays, nearest blocking hit each.
    void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, const PxQueryFilterData& filterData,
                 void* userData = nullptr);
    void execute();

    struct Ray
    {
        PxVec3 origin, dir;
        PxReal distance;
        PxQueryFilterData filter;
        void* userData;
    };
    PxScene* m_Scene = nullptr;
    PxBatchQueryDesc m_Desc{0};
    PxVector<Ray> m_Rays;
};

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);

// ---------------------------------------------------------------------------
// Vehicles. The layer defines no vehicle dynamics, so no vehicle can be made;
// the calls below run over empty lists and report an error when handed one.

class PxVehicleWheels;

// Tire friction of each tire type on each surface type (all 1 to start).
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 nbTireTypes, PxU32 nbSurfaceTypes);
    void release();
    PxU32 getNbTireTypes() const { return m_TireTypes; }
    PxU32 getNbSurfaceTypes() const { return m_SurfaceTypes; }
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value);
    PxReal getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;

    PxU32 m_TireTypes = 0, m_SurfaceTypes = 0;
    PxVector<PxReal> m_Friction;
};

struct PxVehicleWheelQueryResult
{
    void* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults);
void PxVehicleUpdates(PxReal timestep, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* results);

// The masses the sprung points carry so that together they hold the total
// mass balanced about the centre of mass, gravity along the given axis (0 x,
// 1 y, 2 z): the least-spread solution of the balance equations. Points that
// leave the balance undetermined (fewer than three not on one line) share the
// mass as evenly as the balance allows; an unbalanceable layout may give
// negative masses.
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityDirection, PxReal* sprungMasses);

} // namespace physx
