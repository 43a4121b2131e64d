// Scene queries (raycasts through the filter callbacks, exact box overlaps),
// single-geometry queries, batch queries, and the character-controller
// manager.
#include "platform/physx/PxInternal.h"
#include <algorithm>
#include <cmath>

namespace physx
{
namespace
{
// Every hit of Bullet's ray test, with the shape found from the compound
// child index (or the triangle index of a non-compound shape).
struct AllHits : btCollisionWorld::RayResultCallback
{
    // For a compound shape childIndex is the child's number; for a lone mesh it is the triangle's.
    struct Hit
    {
        const btCollisionObject* object;
        int childIndex;
        btScalar fraction;
        btVector3 normal;
    };
    PxVector<Hit> hits;

    // Bullet calls this for each hit it finds, in no promised order. Without local shape
    // information the index falls back to 0, the first shape. A normal given in the object's frame
    // is turned into world space here, so later code sees world normals only.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        Hit hit;
        hit.object = result.m_collisionObject;
        hit.childIndex = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        hit.fraction = result.m_hitFraction;
        hit.normal = normalInWorldSpace ? result.m_hitNormalLocal
                                        : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hits.push_back(hit);
        // The fraction is handed back unlowered. Returning the hit's own fraction would shorten
        // the ray and lose the objects behind it.
        return m_closestHitFraction;
    }
};

// An actor passes only if the flag for its own kind is set, so a filter with neither eSTATIC nor
// eDYNAMIC matches nothing.
bool PassesTypeFlags(const PxActorImpl& actor, PxQueryFlags flags)
{
    return actor.IsDynamic() ? (flags & PxQueryFlag::eDYNAMIC) != 0 : (flags & PxQueryFlag::eSTATIC) != 0;
}

// Hands the results to the caller's callback, with touches passed in batches of at most
// maxNbTouches. Five touches and a buffer of two give batches of 2, 2 and 1, and nbTouches ends as
// 1, the size of the last batch. Without a buffer the touches are dropped and only the block is
// reported.
template<class HitType>
bool DeliverHits(PxHitCallback<HitType>& hitCall, const PxVector<HitType>& touches, const HitType* block)
{
    hitCall.hasBlock = block != nullptr;
    if (block != nullptr)
        hitCall.block = *block;
    hitCall.nbTouches = 0;
    if (hitCall.touches != nullptr && hitCall.maxNbTouches > 0)
    {
        PxU32 n = 0;
        for (size_t i = 0; i < touches.size(); ++i)
        {
            hitCall.touches[n++] = touches[i];
            const bool last = i + 1 == touches.size();
            if (n == hitCall.maxNbTouches || last)
            {
                // Set before the call so that processTouches sees the size of its batch; a false
                // answer ends the delivery.
                hitCall.nbTouches = n;
                if (!hitCall.processTouches(hitCall.touches, n))
                    break;
                // The count is kept after the last batch, because hasAnyHits is asked once the
                // loop is over.
                if (!last)
                    n = 0;
            }
        }
    }
    return hitCall.hasAnyHits();
}

// Gathers the distinct pairs of object and child index that the probe touches.
struct OverlapContacts : btCollisionWorld::ContactResultCallback
{
    const btCollisionObject* probe = nullptr;
    PxVector<std::pair<const btCollisionObject*, int>> found;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override
    {
        // Bullet also reports points of shapes that are near but still apart; a positive distance
        // means a gap, so these are not overlaps.
        if (cp.getDistance() > 0)
            return 0;
        // The probe may come as either of the two objects, so the other one and its index are
        // picked by comparison.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        const int index = firstIsProbe ? index1 : index0;
        auto entry = std::make_pair(other, index);
        // One pair of shapes can produce several contact points, such as the corners of a resting
        // face, but must count as one overlap.
        if (std::find(found.begin(), found.end(), entry) == found.end())
            found.push_back(entry);
        return 0;
    }
};

// Adapts a batch query's pre-filter shader to the scene query filter.
struct BatchFilter : PxQueryFilterCallback
{
    PxBatchQueryPreFilterShader shader = nullptr;
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags& hitFlags) override
    {
        // No constant block is passed on, so the shader gets null and size 0 and has to decide
        // from the two sets of filter data. It may change hitFlags for this hit.
        return shader(filterData, shape->getQueryFilterData(), nullptr, 0, hitFlags);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit&) override { return PxQueryHitType::eBLOCK; }
};
} // namespace

// The common path of scene and batch raycasts: cast through everything, sort by distance, then
// filter. The output is cleared first and ends up nearest first, holding touches and blocks alike;
// callers decide where to stop. unitDir must have length 1, or the distances come out wrong.
void CollectRayHits(const PxSceneImpl& scene, const PxVec3& origin, const PxVec3& unitDir, PxReal distance,
                    PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                    PxVector<TypedHit>& out)
{
    out.clear();
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (!(distance > 0))
        return;
    // Bullet measures hits as fractions of the ray: a ray far longer than
    // the world (an unbounded query) is cut just beyond the farthest object.
    btVector3 worldMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), worldMax(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    const btCollisionObjectArray& objects = scene.world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
    {
        btVector3 minimum, maximum;
        objects[i]->getCollisionShape()->getAabb(objects[i]->getWorldTransform(), minimum, maximum);
        worldMin.setMin(minimum);
        worldMax.setMax(maximum);
    }
    if (objects.size() == 0)
        return;
    // On each axis, the larger gap from the origin to either side of the world's box; the length
    // of this vector bounds the distance to any object.
    btVector3 farthest;
    for (int axis = 0; axis < 3; ++axis)
        farthest[axis] = std::max(std::fabs(worldMin[axis] - btScalar((&origin.x)[axis])), std::fabs(worldMax[axis] - btScalar((&origin.x)[axis])));
    // With the origin at 0 and a world reaching 30 along x alone, reach is 31, so a ray of 1e30 is
    // cut to 31. Fractions of the uncut ray would be too small to tell hits apart. The extra 1
    // keeps the farthest surface inside the ray.
    const PxReal reach = PxReal(farthest.length()) + 1.0f;
    if (distance > reach)
        distance = reach;
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(unitDir) * btScalar(distance);
    AllHits all;
    scene.world->rayTest(from, to, all);
    // Callers rely on this order: they take the first block they meet as the nearest one.
    std::sort(all.hits.begin(), all.hits.end(), [](const AllHits::Hit& a, const AllHits::Hit& b) { return a.fraction < b.fraction; });
    for (const AllHits::Hit& h : all.hits)
    {
        PxActorImpl* actor = ActorOf(h.object);
        if (actor == nullptr)
            continue;
        PxShape* shape = actor->ShapeAt(h.childIndex);
        if (shape == nullptr || (shape->m_Impl->flags & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0)
            continue;
        if (!PassesTypeFlags(*actor, filterData.flags))
            continue;
        PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
        // A fresh copy for each hit, since the pre-filter may alter it and must not affect the
        // next hit.
        PxHitFlags flags = hitFlags;
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePREFILTER) != 0)
            type = filterCall->preFilter(filterData.data, shape, actor->owner, flags);
        if (type == PxQueryHitType::eNONE)
            continue;
        TypedHit typed;
        typed.hit.actor = actor->owner;
        typed.hit.shape = shape;
        typed.hit.flags = flags;
        // distance is the cut length here, the same one the ray was cast with: fraction 0.5 of a
        // ray cut to 31 is 15.5.
        typed.hit.distance = float(h.fraction) * distance;
        typed.hit.position = origin + unitDir * typed.hit.distance;
        // A zero normal is passed through, as normalising it would divide by zero.
        typed.hit.normal = FromBt(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
        // All ones means no face. Only a triangle mesh hit with an index inside the mesh replaces
        // it.
        typed.hit.faceIndex = 0xFFFFFFFF;
        if (shape->m_Impl->type == PxGeometryType::eTRIANGLEMESH && shape->m_Impl->triangleMesh != nullptr &&
            h.childIndex >= 0 && PxU32(h.childIndex) < shape->m_Impl->triangleMesh->getNbTriangles())
            typed.hit.faceIndex = PxU32(h.childIndex);
        // Runs last because it needs the finished hit. Its answer replaces the pre-filter's, and
        // eNONE still discards the hit.
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePOSTFILTER) != 0)
            type = filterCall->postFilter(filterData.data, typed.hit);
        if (type == PxQueryHitType::eNONE)
            continue;
        typed.type = type;
        out.push_back(typed);
    }
}

// Reports the touches in front of the nearest block, and that block. With touches at 2 and 8 and a
// block at 5, the callback gets the touch at 2 and the block at 5.
bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                      PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    PxVector<TypedHit> hits;
    CollectRayHits(*m_Impl, origin, unitDir, distance, hitFlags, filterData, filterCall, hits);
    PxVector<PxRaycastHit> touches;
    const PxRaycastHit* block = nullptr;
    for (const TypedHit& h : hits)
    {
        // With eANY_HIT the first hit left after filtering is taken as the block, whatever its
        // type.
        if (h.type == PxQueryHitType::eBLOCK || (filterData.flags & PxQueryFlag::eANY_HIT) != 0)
        {
            // Points into hits, which must stay unchanged until DeliverHits has copied it.
            block = &h.hit;
            break;
        }
        if ((filterData.flags & PxQueryFlag::eNO_BLOCK) == 0 || h.type == PxQueryHitType::eTOUCH)
            touches.push_back(h.hit);
    }
    return DeliverHits(hitCall, touches, block);
}

// Tests a box against the world's shapes by contact generation. Hits carry only actor and shape
// and come in no order of distance, so the block reported is simply the first one found.
bool PxScene::overlap(const PxBoxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    btBoxShape box(ToBt(geometry.halfExtents));
    // A temporary object that is never added to the world; contactTest takes it directly.
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(ToBt(pose));
    OverlapContacts contacts;
    contacts.probe = &probe;
    m_Impl->world->contactTest(&probe, contacts);
    PxVector<PxOverlapHit> touches;
    PxOverlapHit blockHit;
    bool hasBlock = false;
    for (const auto& entry : contacts.found)
    {
        PxActorImpl* actor = ActorOf(entry.first);
        if (actor == nullptr)
            continue;
        PxShape* shape = actor->ShapeAt(entry.second);
        if (shape == nullptr || (shape->m_Impl->flags & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0 ||
            !PassesTypeFlags(*actor, filterData.flags))
            continue;
        // Unlike a raycast, an unfiltered overlap counts as a touch, so all overlapped shapes are
        // listed rather than one.
        PxQueryHitType::Enum type = PxQueryHitType::eTOUCH;
        PxHitFlags flags = 0;
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePREFILTER) != 0)
            type = filterCall->preFilter(filterData.data, shape, actor->owner, flags);
        PxOverlapHit hit;
        hit.actor = actor->owner;
        hit.shape = shape;
        if (type == PxQueryHitType::eTOUCH)
            touches.push_back(hit);
        else if (type == PxQueryHitType::eBLOCK && !hasBlock)
        {
            blockHit = hit;
            hasBlock = true;
        }
    }
    return DeliverHits(hitCall, touches, hasBlock ? &blockHit : nullptr);
}

// Casts against one geometry outside any scene. It writes at most one hit, the closest, however
// large maxHits is, and leaves the hit's actor and shape at their defaults.
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
                               PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits)
{
    if (maxHits == 0 || !(maxDist > 0))
        return 0;
    // Built for this call alone and owned here, so each path after the null check must delete it.
    btCollisionShape* shape = CreateBulletShape(geometry);
    if (shape == nullptr)
        return 0;
    btCollisionObject object;
    object.setCollisionShape(shape);
    object.setWorldTransform(ToBt(pose));
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(unitDir) * btScalar(maxDist);
    btCollisionWorld::ClosestRayResultCallback closest(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    &object, shape, object.getWorldTransform(), closest);
    PxDelete(shape);
    if (!closest.hasHit())
        return 0;
    PxRaycastHit& hit = rayHits[0];
    hit = PxRaycastHit();
    hit.flags = hitFlags;
    hit.distance = float(closest.m_closestHitFraction) * maxDist;
    hit.position = origin + unitDir * hit.distance;
    hit.normal = FromBt(closest.m_hitNormalWorld.normalized());
    return 1;
}

// Gives the world box of a geometry, scaled about its centre. If no Bullet shape can be made, both
// corners stay at zero.
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    PxBounds3 bounds;
    btCollisionShape* shape = CreateBulletShape(geometry);
    if (shape == nullptr)
        return bounds;
    btVector3 minimum, maximum;
    shape->getAabb(ToBt(pose), minimum, maximum);
    PxDelete(shape);
    const btVector3 centre = (minimum + maximum) * btScalar(0.5);
    // inflation is a factor, not a margin: an axis from 0 to 4 with 1.5 has centre 2 and half size
    // 3, giving -1 to 5. A factor of 1 keeps the box.
    const btVector3 half = (maximum - minimum) * btScalar(0.5) * btScalar(inflation);
    bounds.minimum = FromBt(centre - half);
    bounds.maximum = FromBt(centre + half);
    return bounds;
}

// ---------------------------------------------------------------------------

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc)
{
    // execute writes straight into this buffer, so it is demanded up front; a description with no
    // raycasts may leave it null.
    if (desc.maxRaycastsPerExecute > 0 && desc.raycastResults == nullptr)
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxCreateBatchQuery: raycasts need a result buffer");
        return nullptr;
    }
    PxBatchQuery* query = PxNew<PxBatchQuery>("PxBatchQuery");
    query->m_Scene = &scene;
    // The description is copied but its result buffer stays the caller's, and must live as long as
    // execute is called.
    query->m_Desc = desc;
    return query;
}

void PxBatchQuery::release() { PxDelete(this); }

// Only queues the ray; nothing is cast until execute.
void PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, const PxQueryFilterData& filterData,
                           void* userData)
{
    // execute writes one result per queued ray, so this limit keeps it within the result buffer.
    // With room for two, a third ray is reported and dropped.
    if (m_Rays.size() >= m_Desc.maxRaycastsPerExecute)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxBatchQuery::raycast: more rays than the description has room for");
        return;
    }
    m_Rays.push_back(Ray{origin, unitDir, distance, filterData, userData});
}

// Casts the queued rays in order; result i belongs to the ray queued as number i. Each result
// keeps only the nearest block, and touches are ignored.
void PxBatchQuery::execute()
{
    BatchFilter filter;
    filter.shader = m_Desc.preFilterShader;
    PxVector<TypedHit> hits;
    for (size_t i = 0; i < m_Rays.size(); ++i)
    {
        const Ray& ray = m_Rays[i];
        // Copied so that the flag added below does not alter the queued ray.
        PxQueryFilterData data = ray.filter;
        if (filter.shader != nullptr)
            data.flags |= PxQueryFlag::ePREFILTER;
        CollectRayHits(*m_Scene->m_Impl, ray.origin, ray.dir, ray.distance, PxHitFlag::eDEFAULT, data,
                       filter.shader != nullptr ? &filter : nullptr, hits);
        PxRaycastQueryResult& result = m_Desc.raycastResults[i];
        // The buffer may hold results of an earlier run, so each entry is reset even when its ray
        // hits nothing.
        result = PxRaycastQueryResult();
        result.userData = ray.userData;
        for (const TypedHit& h : hits)
            if (h.type == PxQueryHitType::eBLOCK)
            {
                result.block = h.hit;
                result.hasBlock = true;
                break;
            }
    }
    // Empties the queue so that the next batch starts again at result 0.
    m_Rays.clear();
}

// ---------------------------------------------------------------------------

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    PxControllerManager* manager = PxNew<PxControllerManager>("PxControllerManager");
    manager->m_Scene = &scene;
    // The scene lists its managers; DetachFromScene takes this entry out again.
    scene.m_Impl->controllerManagers.push_back(manager);
    return manager;
}

void PxControllerManager::release()
{
    DetachFromScene();
    PxDelete(this);
}

// Separate from release so that a manager can lose its scene and still exist; m_Scene is then null
// and createController refuses. A second call finds nothing left to do.
void PxControllerManager::DetachFromScene()
{
    // Each release removes the controller from m_Controllers, which is what ends this loop.
    while (!m_Controllers.empty())
        m_Controllers.back()->release();
    if (m_Scene != nullptr)
    {
        PxVector<PxControllerManager*>& list = m_Scene->m_Impl->controllerManagers;
        list.erase(std::find(list.begin(), list.end(), this));
        m_Scene = nullptr;
    }
}

// Builds a controller as a kinematic actor with one upright capsule. Null, with nothing left in
// the scene or the list, if the description is invalid or the shape cannot be made.
PxController* PxControllerManager::createController(const PxCapsuleControllerDesc& desc)
{
    if (m_Scene == nullptr)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxControllerManager::createController: the manager's scene was released");
        return nullptr;
    }
    // A height of 0 is allowed and leaves a sphere; the negated comparisons also refuse NaN.
    if (desc.material == nullptr || !(desc.radius > 0) || !(desc.height >= 0))
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxControllerManager::createController: invalid controller description");
        return nullptr;
    }
    // The double-precision position is narrowed to float here.
    PxRigidDynamic* actor = m_Scene->getPhysics().createRigidDynamic(
        PxTransform(PxVec3(float(desc.position.x), float(desc.position.y), float(desc.position.z))));
    actor->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
    // The kit's capsules lie along x; a controller stands along y.
    const float s = std::sqrt(0.5f);
    // The height is halved for the geometry. The quaternion (0, 0, s, s) is a quarter turn about
    // z: it takes (1, 0, 0) to (0, 1, 0).
    PxShape* shape = actor->createShape(PxCapsuleGeometry(desc.radius, 0.5f * desc.height), *desc.material,
                                        PxTransform(PxVec3(), PxQuat(0, 0, s, s)));
    // The actor is not in the scene yet, so releasing it is all the undoing needed.
    if (shape == nullptr)
    {
        actor->release();
        return nullptr;
    }
    shape->userData = desc.userData;
    actor->userData = desc.userData;
    m_Scene->addActor(*actor);
    PxController* controller = PxNew<PxController>("PxController");
    controller->m_Manager = this;
    controller->m_Actor = actor;
    controller->m_Report = desc.reportCallback;
    controller->m_UserData = desc.userData;
    m_Controllers.push_back(controller);
    return controller;
}

// Takes the controller off its manager's list, then releases the actor it owns and itself. The
// manager must still exist, and the pointer is dead afterwards.
void PxController::release()
{
    PxVector<PxController*>& list = m_Manager->m_Controllers;
    list.erase(std::find(list.begin(), list.end(), this));
    m_Actor->release();
    PxDelete(this);
}
} // namespace physx
