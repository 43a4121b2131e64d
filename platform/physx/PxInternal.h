#pragma once
// The layer's inner state behind the public kit objects, over Bullet.
#include "platform/physx/PxPhysicsAPI.h"
#include <btBulletDynamicsCommon.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace physx
{
// Reports a failure of the layer through the foundation's error callback.
void PxReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);
#define PX_REPORT(code, message) ::physx::PxReportError(code, message, __FILE__, __LINE__)

template<class T, class... Args>
T* PxNew(const char* typeName, Args&&... args)
{
    void* memory = PxAllocate(sizeof(T), typeName, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void PxDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    PxDeallocate(object);
}

inline btVector3 ToBt(const PxVec3& v) { return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z)); }
inline PxVec3 FromBt(const btVector3& v) { return PxVec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(const PxQuat& q) { return btQuaternion(btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w)); }
inline PxQuat FromBt(const btQuaternion& q) { return PxQuat(float(q.x()), float(q.y()), float(q.z()), float(q.w())); }
inline btTransform ToBt(const PxTransform& t) { return btTransform(ToBt(t.q), ToBt(t.p)); }
inline PxTransform FromBt(const btTransform& t) { return PxTransform(FromBt(t.getOrigin()), FromBt(t.getRotation())); }

struct PxMeshImpl
{
    PxVector<PxVec3> vertices;
    PxVector<PxU32> triangles;
    PxVector<PxU32> remap;
    // Bullet's view of the triangles (triangle meshes only).
    btTriangleIndexVertexArray* indexArray = nullptr;
};

struct PxShapeImpl
{
    PxShape* owner = nullptr;
    PxRigidActor* actor = nullptr;
    PxMaterial* material = nullptr;
    PxGeometryType::Enum type = PxGeometryType::eINVALID;
    PxVec3 halfExtents;
    PxReal radius = 0, halfHeight = 0;
    PxConvexMesh* convexMesh = nullptr;
    PxTriangleMesh* triangleMesh = nullptr;
    PxTransform local;
    PxFilterData simulation, query;
    PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    btCollisionShape* bt = nullptr;
};

struct PxActorImpl
{
    PxRigidActor* owner = nullptr;
    PxActorType::Enum type = PxActorType::eRIGID_STATIC;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxActorFlags actorFlags = 0;
    PxRigidDynamicFlags dynamicFlags = 0;
    PxVector<PxShape*> shapes;
    btCompoundShape* compound = nullptr;
    btRigidBody* body = nullptr;
    PxReal mass = 1;
    PxVec3 inertia = PxVec3(1, 1, 1);
    PxTransform massLocal;
    PxReal linearDamping = 0, angularDamping = 0.05f;
    PxU32 positionIterations = 4, velocityIterations = 1;
    PxReal sleepThreshold = 0.005f;
    bool hasTarget = false;
    PxTransform target;
    bool wasSleeping = false;

    bool IsDynamic() const { return type == PxActorType::eRIGID_DYNAMIC; }
    bool IsKinematic() const { return IsDynamic() && (dynamicFlags & PxRigidDynamicFlag::eKINEMATIC) != 0; }
    // The shape of a compound child index. With a single shape that is the
    // shape whatever the index says (Bullet reports a triangle's index for a
    // triangle-mesh child).
    PxShape* ShapeAt(int childIndex) const
    {
        if (shapes.size() == 1 || childIndex < 0 || childIndex >= (int)shapes.size())
            return shapes.empty() ? nullptr : shapes[0];
        return shapes[childIndex];
    }
    void RebuildCompound();
    void ApplyMassProperties();
};

inline PxActorImpl* ActorOf(const btCollisionObject* object) { return static_cast<PxActorImpl*>(object->getUserPointer()); }

typedef std::pair<PxShape*, PxShape*> ShapePair;
inline ShapePair Ordered(PxShape* a, PxShape* b) { return a < b ? ShapePair(a, b) : ShapePair(b, a); }

// Outcome of the filter shader for one shape pair, in the order it ran.
struct ShapePairFilter
{
    PxShape* shape0;
    PxShape* shape1;
    PxPairFlags flags;
    bool kept;
    bool trigger;
};

// Every shape pair of one actor pair, found when the pair first overlaps.
struct ActorPairFilter
{
    PxVector<ShapePairFilter> pairs;
    bool anyKept = false;
    bool anySolve = false;
    const ShapePairFilter* Find(PxShape* a, PxShape* b) const
    {
        for (const ShapePairFilter& p : pairs)
            if ((p.shape0 == a && p.shape1 == b) || (p.shape0 == b && p.shape1 == a))
                return &p;
        return nullptr;
    }
};

typedef std::pair<PxActorImpl*, PxActorImpl*> ActorPair;
inline ActorPair Ordered(PxActorImpl* a, PxActorImpl* b) { return a < b ? ActorPair(a, b) : ActorPair(b, a); }

template<class K, class V>
using PxMap = std::map<K, V, std::less<K>, PxStlAllocator<std::pair<const K, V>>>;

// A touching shape pair of one step.
struct TouchRecord
{
    ShapePairFilter filter;
    PxActor* actor0 = nullptr;
    PxActor* actor1 = nullptr;
    PxVector<PxContactPairPoint> points;
};

struct PendingContact
{
    PxContactPairHeader header;
    PxContactPair pair;
    PxVector<PxContactPairPoint> points;
};

class PxSceneImpl;

struct StepTask : PxLightCpuTask
{
    PxSceneImpl* scene = nullptr;
    void run() override;
    const char* getName() const override { return "Bullet Step"; }
    void release() override;
};

class PxSceneImpl : public btOverlapFilterCallback
{
public:
    PxScene* owner = nullptr;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;

    PxSimulationFilterShader shader = nullptr;
    const void* shaderData = nullptr;
    PxU32 shaderDataSize = 0;
    PxSimulationEventCallback* callback = nullptr;
    PxTaskManager taskManager;
    PxSceneFlags flags = 0;
    PxVec3 gravity;
    PxReal bounceThreshold = 2.0f;
    PxVector<PxActorImpl*> actors;
    PxVector<PxControllerManager*> controllerManagers;
    PxVector<PxCloth*> cloths;

    PxMap<ActorPair, ActorPairFilter> pairFilters;
    PxMap<ShapePair, TouchRecord> previousContacts;
    PxMap<ShapePair, TouchRecord> previousTriggers;

    PxVector<PendingContact> pendingContacts;
    PxVector<PxTriggerPair> pendingTriggers;
    PxVector<PxConstraintInfo> pendingBreaks;
    PxVector<PxActor*> pendingWake, pendingSleep;

    StepTask stepTask;
    PxReal stepDt = 0;
    std::mutex mutex;
    std::condition_variable stepDoneSignal;
    bool running = false;
    bool stepDone = true;

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    const ActorPairFilter* FindFilter(PxActorImpl* a, PxActorImpl* b) const;
    void Step();
    void CollectEvents();
    void Deliver();
    // Reports every pair of the shape lost (with the removed flags) at the
    // next fetch and forgets it.
    void ShapeRemoved(PxShape* shape, bool actorDeleted);
    void ForgetActorFilters(PxActorImpl* actor);
    void RefilterActor(PxActorImpl* actor);
    void AddBody(PxActorImpl* actor);
    void RemoveBody(PxActorImpl* actor);
};

// Internal raycast: every hit along the ray that passes the filters, nearest
// first, each with its hit type.
struct TypedHit
{
    PxRaycastHit hit;
    PxQueryHitType::Enum type;
};
void CollectRayHits(const PxSceneImpl& scene, const PxVec3& origin, const PxVec3& unitDir, PxReal distance,
                    PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                    PxVector<TypedHit>& out);
btCollisionShape* CreateBulletShape(const PxGeometry& geometry);
// One step of a cloth in the scene's gravity.
void StepCloth(PxCloth& cloth, PxReal dt, const PxVec3& gravity);
} // namespace physx
