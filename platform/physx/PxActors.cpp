// Rigid actors and their shapes. Each actor is one Bullet rigid body whose
// collision shape is a compound of the actor's shapes. Bullet's body frame is
// the centre of mass: the layer keeps the centre-of-mass local pose and
// places the compound's children relative to it.
#include "platform/physx/PxInternal.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace physx
{
// Builds the Bullet shape for a geometry and hands ownership to the caller: createShape and
// setCapsuleGeometry store the result, and the release methods free it. Returns null after an
// error report when the geometry type has no case here or when a mesh geometry carries no mesh,
// since those cases break out of the switch to the shared report at the end.
btCollisionShape* CreateBulletShape(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
        return PxNew<btBoxShape>("btBoxShape", ToBt(static_cast<const PxBoxGeometry&>(geometry).halfExtents));
    case PxGeometryType::eSPHERE:
        return PxNew<btSphereShape>("btSphereShape", btScalar(static_cast<const PxSphereGeometry&>(geometry).radius));
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        // btCapsuleShapeX lies along x and takes the distance between the two cap centres, not the
        // overall length. With halfHeight 0.5 and radius 0.25 it is given 1.0, and the capsule
        // measures 1.5 from tip to tip.
        return PxNew<btCapsuleShapeX>("btCapsuleShapeX", btScalar(capsule.radius), btScalar(2 * capsule.halfHeight));
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMesh* mesh = static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh;
        if (mesh == nullptr)
            break;
        const PxMeshImpl& data = *mesh->m_Impl;
        btConvexHullShape* hull = PxNew<btConvexHullShape>("btConvexHullShape");
        // Passing false puts off the bounding box update for each point, so it is computed once
        // after the loop. Without the recalcLocalAabb call that follows, the hull would keep
        // outdated bounds. The hull copies the points.
        for (const PxVec3& p : data.vertices)
            hull->addPoint(ToBt(p), false);
        hull->recalcLocalAabb();
        return hull;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const PxTriangleMesh* mesh = static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh;
        if (mesh == nullptr)
            break;
        // The Bullet shape reads triangles through the mesh's index array instead of copying them,
        // so the PxTriangleMesh must outlive each shape built from it. The last argument turns on
        // quantised tree bounds, and the tree is built anew for each shape, which makes this
        // costly for large meshes.
        return PxNew<btBvhTriangleMeshShape>("btBvhTriangleMeshShape", mesh->m_Impl->indexArray, true);
    }
    default:
        break;
    }
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "createShape: geometry not supported by this kit");
    return nullptr;
}

namespace
{
// Gathers possibly interleaved points into a tight array. A stride of 0 means the points are
// packed; with a stride of 16, point 3 is read from byte 48. Returns false on a null pointer or a
// zero count and leaves the output untouched.
bool CopyPoints(const PxBoundedData& points, PxVector<PxVec3>& out)
{
    if (points.data == nullptr || points.count == 0)
        return false;
    const PxU32 stride = points.stride != 0 ? points.stride : PxU32(sizeof(PxVec3));
    const unsigned char* bytes = static_cast<const unsigned char*>(points.data);
    out.resize(points.count);
    for (PxU32 i = 0; i < points.count; ++i)
        std::memcpy(&out[i], bytes + size_t(i) * stride, sizeof(PxVec3));
    return true;
}
} // namespace

PxConvexMesh* PxPhysics::createConvexMesh(const PxConvexMeshDesc& desc)
{
    // The data block is made first and filled in place, so a failed copy has just this one object
    // to undo.
    PxMeshImpl* impl = PxNew<PxMeshImpl>("PxMeshImpl");
    if (!CopyPoints(desc.points, impl->vertices))
    {
        PxDelete(impl);
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createConvexMesh: no points");
        return nullptr;
    }
    PxConvexMesh* mesh = PxNew<PxConvexMesh>("PxConvexMesh");
    mesh->m_Impl = impl;
    return mesh;
}

// Copies the vertices and 32-bit indices, checks them, and builds the Bullet view over the copies.
// The caller's buffers are not needed after the call. Bad input yields null and an error report,
// with nothing left allocated.
PxTriangleMesh* PxPhysics::createTriangleMesh(const PxTriangleMeshDesc& desc)
{
    PxMeshImpl* impl = PxNew<PxMeshImpl>("PxMeshImpl");
    // The order matters: the triangle data is looked at only if the points were copied, and the
    // block below relies on both being present.
    bool valid = CopyPoints(desc.points, impl->vertices) && desc.triangles.data != nullptr && desc.triangles.count > 0;
    if (valid)
    {
        const PxU32 stride = desc.triangles.stride != 0 ? desc.triangles.stride : PxU32(3 * sizeof(PxU32));
        const unsigned char* bytes = static_cast<const unsigned char*>(desc.triangles.data);
        impl->triangles.resize(size_t(desc.triangles.count) * 3);
        for (PxU32 t = 0; t < desc.triangles.count; ++t)
            std::memcpy(&impl->triangles[size_t(t) * 3], bytes + size_t(t) * stride, 3 * sizeof(PxU32));
        // Each index must be below the vertex count, because Bullet later uses it to address the
        // vertex array. With 4 vertices, index 3 passes and index 4 rejects the whole mesh.
        for (PxU32 index : impl->triangles)
            valid &= index < impl->vertices.size();
    }
    if (!valid)
    {
        PxDelete(impl);
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createTriangleMesh: empty or out-of-range data");
        return nullptr;
    }
    // Keeps one source triangle number per triangle: the caller's table if given, which must then
    // hold triangles.count entries, otherwise the identity. Its length also serves as the triangle
    // count in getNbTriangles, so the two must stay equal.
    impl->remap.resize(desc.triangles.count);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
        impl->remap[t] = desc.remap != nullptr ? desc.remap[t] : t;
    // The array object holds raw pointers into impl->triangles and impl->vertices, so neither may
    // be resized from here on. Vertices are read in place as btScalar values, which needs the
    // components of PxVec3 and btScalar to have the same representation.
    impl->indexArray = PxNew<btTriangleIndexVertexArray>(
        "btTriangleIndexVertexArray", int(desc.triangles.count), reinterpret_cast<int*>(impl->triangles.data()),
        int(3 * sizeof(PxU32)), int(impl->vertices.size()), reinterpret_cast<btScalar*>(&impl->vertices[0].x),
        int(sizeof(PxVec3)));
    PxTriangleMesh* mesh = PxNew<PxTriangleMesh>("PxTriangleMesh");
    mesh->m_Impl = impl;
    return mesh;
}

void PxConvexMesh::release()
{
    PxDelete(m_Impl);
    PxDelete(this);
}

PxU32 PxConvexMesh::getNbVertices() const { return PxU32(m_Impl->vertices.size()); }
const PxVec3* PxConvexMesh::getVertices() const { return m_Impl->vertices.data(); }

// The index array goes before the data block because it points into that block's vectors. Shapes
// still using this mesh must be released earlier.
void PxTriangleMesh::release()
{
    PxDelete(m_Impl->indexArray);
    PxDelete(m_Impl);
    PxDelete(this);
}

PxU32 PxTriangleMesh::getNbVertices() const { return PxU32(m_Impl->vertices.size()); }
const PxVec3* PxTriangleMesh::getVertices() const { return m_Impl->vertices.data(); }
PxU32 PxTriangleMesh::getNbTriangles() const { return PxU32(m_Impl->remap.size()); }
const PxU32* PxTriangleMesh::getTriangles() const { return m_Impl->triangles.data(); }
const PxU32* PxTriangleMesh::getTrianglesRemap() const { return m_Impl->remap.data(); }

// Refills the compound from the shape list; called whenever a shape is added, removed, moved or
// replaced, or the centre of mass changes. Children end up in the same order as the list, and
// setMassAndUpdateInertia depends on that when it pairs child i with shape i. Mass and inertia are
// not recomputed here.
void PxActorImpl::RebuildCompound()
{
    // Taking the last child each time avoids the reordering Bullet does when a child is removed
    // from the middle.
    while (compound->getNumChildShapes() > 0)
        compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    // A child's pose is inverse(massLocal) * local, so that body * child gives back actor * local.
    // With the centre of mass at (0,1,0) and a shape at (0,3,0), both unrotated, the child sits at
    // (0,2,0).
    const PxTransform toMass = massLocal.getInverse();
    for (PxShape* shape : shapes)
        compound->addChildShape(ToBt(toMass * shape->m_Impl->local), shape->m_Impl->bt);
    if (scene != nullptr)
    {
        // The compound's extent may have changed, so the broadphase box is refreshed before the
        // scene is asked to refilter the actor.
        scene->m_Impl->world->updateSingleAabb(body);
        scene->m_Impl->RefilterActor(this);
    }
}

// Pushes the stored mass and inertia into Bullet. A kinematic body gets zero mass there while the
// stored fields keep their values, so calling this again after the kinematic flag is cleared
// restores them. Static actors are left alone.
void PxActorImpl::ApplyMassProperties()
{
    if (!IsDynamic())
        return;
    if (IsKinematic())
        body->setMassProps(0, btVector3(0, 0, 0));
    else
        body->setMassProps(btScalar(mass), ToBt(inertia));
    // setMassProps changes the inertia in the body's own frame; the world-space tensor the solver
    // uses has to be rebuilt from it and the current orientation.
    body->updateInertiaTensor();
}

namespace
{
// Shared construction for both actor kinds: allocates the actor, its data, an empty compound and
// the body, and links them. The actor is not placed in a scene, and its massLocal is not applied
// to the start pose.
template<class T>
T* CreateActor(PxPhysics& physics, const PxTransform& pose, PxActorType::Enum type)
{
    T* actor = PxNew<T>("PxRigidActor");
    PxActorImpl* impl = PxNew<PxActorImpl>("PxActorImpl");
    actor->m_Impl = impl;
    impl->owner = actor;
    impl->type = type;
    impl->physics = &physics;
    impl->compound = PxNew<btCompoundShape>("btCompoundShape", true, 0);
    // Zero mass is how Bullet recognises a static body; a dynamic one starts with mass 1 and unit
    // inertia until mass properties are set.
    const btScalar mass = type == PxActorType::eRIGID_DYNAMIC ? btScalar(1) : btScalar(0);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, impl->compound, btVector3(1, 1, 1));
    info.m_startWorldTransform = ToBt(pose);
    info.m_friction = 0.5f;
    impl->body = PxNew<btRigidBody>("btRigidBody", info);
    // Leads from a Bullet body back to its actor data.
    impl->body->setUserPointer(impl);
    // Bullet calls its contact-added callback only for pairs in which at least one object carries
    // this flag.
    impl->body->setCollisionFlags(impl->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    impl->body->setInterpolationWorldTransform(info.m_startWorldTransform);
    if (type == PxActorType::eRIGID_DYNAMIC)
    {
        impl->body->setDamping(0, btScalar(impl->angularDamping));
        // Same conversion from energy to speed as in setSleepThreshold; both must stay in step.
        const btScalar v = btSqrt(btScalar(2 * impl->sleepThreshold));
        impl->body->setSleepingThresholds(v, v);
    }
    return actor;
}
} // namespace

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    return CreateActor<PxRigidDynamic>(*this, pose, PxActorType::eRIGID_DYNAMIC);
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    return CreateActor<PxRigidStatic>(*this, pose, PxActorType::eRIGID_STATIC);
}

// Tears down in dependency order: out of the scene while the body still exists, then the shapes,
// then the body before the compound it refers to. The compound does not own its children, so each
// Bullet shape is freed by hand.
void PxActor::release()
{
    PxActorImpl* impl = m_Impl;
    // Saved because the data block is gone by the time the type is needed to choose the delete.
    // PxActor has no virtual destructor, so the pointer must be cast back to the type that was
    // allocated.
    const PxActorType::Enum type = impl->type;
    if (impl->scene != nullptr)
        impl->scene->removeActor(*this);
    for (PxShape* shape : impl->shapes)
    {
        PxDelete(shape->m_Impl->bt);
        PxDelete(shape->m_Impl);
        PxDelete(shape);
    }
    impl->shapes.clear();
    PxDelete(impl->body);
    PxDelete(impl->compound);
    PxDelete(impl);
    if (type == PxActorType::eRIGID_DYNAMIC)
        PxDelete(static_cast<PxRigidDynamic*>(this));
    else
        PxDelete(static_cast<PxRigidStatic*>(this));
}

PxActorType::Enum PxActor::getType() const { return m_Impl->type; }
PxScene* PxActor::getScene() const { return m_Impl->scene; }

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    PxActorImpl* impl = m_Impl;
    impl->actorFlags = value ? (impl->actorFlags | flag) : (impl->actorFlags & ~PxU32(flag));
    // Other flags, and this one on a static actor, are just stored; gravity also has to reach the
    // Bullet body.
    if (flag == PxActorFlag::eDISABLE_GRAVITY && impl->IsDynamic())
    {
        int bodyFlags = impl->body->getFlags();
        if (value)
        {
            impl->body->setFlags(bodyFlags | BT_DISABLE_WORLD_GRAVITY);
            // Bullet keeps a gravity vector per body, and the flag merely stops the world from
            // assigning it. Without this line the body would go on falling with the old vector.
            impl->body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            impl->body->setFlags(bodyFlags & ~BT_DISABLE_WORLD_GRAVITY);
            // Outside a scene there is no gravity to copy, so zero is used; Bullet assigns the
            // world's value when an unflagged dynamic body is added to a world.
            impl->body->setGravity(impl->scene != nullptr ? ToBt(impl->scene->m_Impl->gravity) : btVector3(0, 0, 0));
        }
    }
}

PxActorFlags PxActor::getActorFlags() const { return m_Impl->actorFlags; }

// The body's transform is actor * massLocal, so the inverse is applied on the right to recover the
// actor pose. An unrotated body at (5,1,0) with massLocal (0,1,0) gives an actor at (5,0,0).
PxTransform PxRigidActor::getGlobalPose() const
{
    return FromBt(m_Impl->body->getWorldTransform()) * m_Impl->massLocal.getInverse();
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    PxActorImpl* impl = m_Impl;
    const btTransform world = ToBt(pose * impl->massLocal);
    impl->body->setWorldTransform(world);
    // The interpolation transform must jump too. Bullet derives a kinematic body's velocity from
    // the gap between the two, so a stale one would turn this teleport into motion.
    impl->body->setInterpolationWorldTransform(world);
    if (impl->scene != nullptr)
    {
        impl->scene->m_Impl->world->updateSingleAabb(impl->body);
        // Velocities are kept, and autowake has an effect only for dynamic actors that are in a
        // scene.
        if (autowake && impl->IsDynamic())
            impl->body->activate(true);
    }
}

// Makes the Bullet shape first, so a failure returns null with the actor unchanged. The shape
// belongs to the actor, while the material and any mesh are held by pointer and must outlive it.
// The body's mass and inertia stay as they were; call setMassAndUpdateInertia after the last shape
// is added.
PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose)
{
    btCollisionShape* bt = CreateBulletShape(geometry);
    if (bt == nullptr)
        return nullptr;
    PxShape* shape = PxNew<PxShape>("PxShape");
    PxShapeImpl* impl = PxNew<PxShapeImpl>("PxShapeImpl");
    shape->m_Impl = impl;
    impl->owner = shape;
    impl->actor = this;
    impl->material = const_cast<PxMaterial*>(&material);
    impl->type = geometry.getType();
    impl->local = localPose;
    impl->bt = bt;
    bt->setUserPointer(shape);
    // Keeps the original dimensions or mesh pointer for the geometry getters and the volume sums
    // in setMassAndUpdateInertia, instead of reading them back from Bullet.
    switch (impl->type)
    {
    case PxGeometryType::eBOX: impl->halfExtents = static_cast<const PxBoxGeometry&>(geometry).halfExtents; break;
    case PxGeometryType::eSPHERE: impl->radius = static_cast<const PxSphereGeometry&>(geometry).radius; break;
    case PxGeometryType::eCAPSULE:
        impl->radius = static_cast<const PxCapsuleGeometry&>(geometry).radius;
        impl->halfHeight = static_cast<const PxCapsuleGeometry&>(geometry).halfHeight;
        break;
    case PxGeometryType::eCONVEXMESH: impl->convexMesh = static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh; break;
    case PxGeometryType::eTRIANGLEMESH:
        impl->triangleMesh = static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh;
        break;
    default: break;
    }
    m_Impl->shapes.push_back(shape);
    m_Impl->RebuildCompound();
    return shape;
}

PxU32 PxRigidActor::getNbShapes() const { return (PxU32)m_Impl->shapes.size(); }

// Copies a window of the shape list and returns how many were written. With 5 shapes, a buffer of
// 2 and startIndex 4 it writes 1; a start at or past the end gives 0.
PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Impl->shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Impl->shapes[i];
    return written;
}

// Detaches one shape and frees it. The scene is told while the shape is still intact, and the
// compound is rebuilt before the Bullet shape is deleted, or it would be left pointing at freed
// memory. The mesh and material are not freed.
void PxShape::release()
{
    PxActorImpl* actor = m_Impl->actor->m_Impl;
    if (actor->scene != nullptr)
        actor->scene->m_Impl->ShapeRemoved(this, false);
    actor->shapes.erase(std::find(actor->shapes.begin(), actor->shapes.end(), this));
    actor->RebuildCompound();
    PxDelete(m_Impl->bt);
    PxDelete(m_Impl);
    PxDelete(this);
}

PxGeometryType::Enum PxShape::getGeometryType() const { return m_Impl->type; }

bool PxShape::getBoxGeometry(PxBoxGeometry& geometry) const
{
    if (m_Impl->type != PxGeometryType::eBOX)
        return false;
    geometry.halfExtents = m_Impl->halfExtents;
    return true;
}

bool PxShape::getSphereGeometry(PxSphereGeometry& geometry) const
{
    if (m_Impl->type != PxGeometryType::eSPHERE)
        return false;
    geometry.radius = m_Impl->radius;
    return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& geometry) const
{
    if (m_Impl->type != PxGeometryType::eCAPSULE)
        return false;
    geometry.radius = m_Impl->radius;
    geometry.halfHeight = m_Impl->halfHeight;
    return true;
}

bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    if (m_Impl->type != PxGeometryType::eCONVEXMESH)
        return false;
    geometry.convexMesh = m_Impl->convexMesh;
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    if (m_Impl->type != PxGeometryType::eTRIANGLEMESH)
        return false;
    geometry.triangleMesh = m_Impl->triangleMesh;
    return true;
}

// Replaces the Bullet capsule with a new one and keeps the shape's pose, flags and filter data.
// The actor's mass and inertia are not updated.
bool PxShape::setCapsuleGeometry(const PxCapsuleGeometry& geometry)
{
    // The negated comparisons also reject NaN. A halfHeight of 0 is accepted and gives a
    // sphere-like capsule, but the radius must be above 0.
    if (m_Impl->type != PxGeometryType::eCAPSULE || !(geometry.radius > 0) || !(geometry.halfHeight >= 0))
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry: not a capsule shape or an invalid capsule");
        return false;
    }
    btCollisionShape* replacement = CreateBulletShape(geometry);
    if (replacement == nullptr)
        return false;
    replacement->setUserPointer(this);
    btCollisionShape* old = m_Impl->bt;
    m_Impl->bt = replacement;
    m_Impl->radius = geometry.radius;
    m_Impl->halfHeight = geometry.halfHeight;
    m_Impl->actor->m_Impl->RebuildCompound();
    // Deleted last: until the rebuild above, the compound still refers to the old shape.
    PxDelete(old);
    return true;
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    m_Impl->local = pose;
    m_Impl->actor->m_Impl->RebuildCompound();
}

PxTransform PxShape::getLocalPose() const { return m_Impl->local; }

// Pairs may already have been judged with the old data, so the scene is asked to refilter the
// whole actor. setQueryFilterData just stores its value.
void PxShape::setSimulationFilterData(const PxFilterData& data)
{
    m_Impl->simulation = data;
    PxActorImpl* actor = m_Impl->actor->m_Impl;
    if (actor->scene != nullptr)
        actor->scene->m_Impl->RefilterActor(actor);
}

PxFilterData PxShape::getSimulationFilterData() const { return m_Impl->simulation; }
void PxShape::setQueryFilterData(const PxFilterData& data) { m_Impl->query = data; }
PxFilterData PxShape::getQueryFilterData() const { return m_Impl->query; }

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    m_Impl->flags = value ? (m_Impl->flags | flag) : (m_Impl->flags & ~PxU32(flag));
    PxActorImpl* actor = m_Impl->actor->m_Impl;
    // Only these two flags lead to a refilter; changes to others are stored alone.
    if (actor->scene != nullptr && (flag == PxShapeFlag::eTRIGGER_SHAPE || flag == PxShapeFlag::eSIMULATION_SHAPE))
        actor->scene->m_Impl->RefilterActor(actor);
}

PxShapeFlags PxShape::getFlags() const { return m_Impl->flags; }
PxRigidActor* PxShape::getActor() const { return m_Impl->actor; }
PxMaterial* PxShape::getMaterial() const { return m_Impl->material; }
void PxShape::setMaterial(PxMaterial* material) { m_Impl->material = material; }

// ---------------------------------------------------------------------------

void PxRigidDynamic::setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value)
{
    PxActorImpl* impl = m_Impl;
    const bool wasKinematic = impl->IsKinematic();
    impl->dynamicFlags = value ? (impl->dynamicFlags | flag) : (impl->dynamicFlags & ~PxU32(flag));
    // Compares the state before and after, so setting another flag, or setting the kinematic flag
    // to the value it already has, ends here without touching the body.
    if (wasKinematic == impl->IsKinematic())
        return;
    // Bullet sorts bodies into broadphase groups when they are added.
    PxScene* scene = impl->scene;
    if (scene != nullptr)
        scene->m_Impl->RemoveBody(impl);
    int flags = impl->body->getCollisionFlags();
    if (impl->IsKinematic())
    {
        impl->body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Keeps a kinematic body from falling asleep. It also means isSleeping returns false for
        // one.
        impl->body->setActivationState(DISABLE_DEACTIVATION);
        impl->body->setLinearVelocity(btVector3(0, 0, 0));
        impl->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    else
    {
        impl->body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Plain setActivationState refuses to leave DISABLE_DEACTIVATION, so the state has to be
        // forced; otherwise the body could not sleep again.
        impl->body->forceActivationState(ACTIVE_TAG);
        // Drops a leftover target, so getKinematicTarget returns false and the old pose is not
        // taken up if the body becomes kinematic again.
        impl->hasTarget = false;
    }
    // Must come after the flag change, since it picks zero or the stored mass by the kinematic
    // state, and before the body is added back.
    impl->ApplyMassProperties();
    if (scene != nullptr)
        scene->m_Impl->AddBody(impl);
}

PxRigidDynamicFlags PxRigidDynamic::getRigidDynamicFlags() const { return m_Impl->dynamicFlags; }

// Records the target without moving the body; a second call before the step replaces the first. On
// a body that is not kinematic it reports an error and changes nothing.
void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!m_Impl->IsKinematic())
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: body must be kinematic");
        return;
    }
    m_Impl->hasTarget = true;
    m_Impl->target = target;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!m_Impl->hasTarget)
        return false;
    target = m_Impl->target;
    return true;
}

void PxRigidDynamic::setMass(PxReal mass)
{
    m_Impl->mass = mass;
    m_Impl->ApplyMassProperties();
}

PxReal PxRigidDynamic::getMass() const { return m_Impl->mass; }
// Works from the stored mass, so a kinematic body still reports its own value: mass 4 gives 0.25.
// Zero or negative mass gives 0, not a division by zero.
PxReal PxRigidDynamic::getInvMass() const { return m_Impl->mass > 0 ? 1.0f / m_Impl->mass : 0.0f; }

void PxRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    m_Impl->inertia = inertia;
    m_Impl->ApplyMassProperties();
}

PxVec3 PxRigidDynamic::getMassSpaceInertiaTensor() const { return m_Impl->inertia; }

// Moves the centre of mass while the actor stays put in the world. For an unrotated actor at the
// origin, a pose of (0,1,0) puts the body at (0,1,0) and shifts the children by (0,-1,0), so the
// shapes do not move.
void PxRigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    PxActorImpl* impl = m_Impl;
    // Must be read before massLocal changes, because getGlobalPose uses the old value to undo the
    // body offset.
    const PxTransform actorPose = getGlobalPose();
    impl->massLocal = pose;
    const btTransform world = ToBt(actorPose * pose);
    impl->body->setWorldTransform(world);
    impl->body->setInterpolationWorldTransform(world);
    impl->RebuildCompound();
}

PxTransform PxRigidDynamic::getCMassLocalPose() const { return m_Impl->massLocal; }

void PxRigidDynamic::setLinearDamping(PxReal damping)
{
    m_Impl->linearDamping = damping;
    // Bullet sets both dampings in one call, so the stored angular value is passed along to
    // preserve it.
    m_Impl->body->setDamping(btScalar(m_Impl->linearDamping), btScalar(m_Impl->angularDamping));
}

PxReal PxRigidDynamic::getLinearDamping() const { return m_Impl->linearDamping; }

void PxRigidDynamic::setAngularDamping(PxReal damping)
{
    m_Impl->angularDamping = damping;
    m_Impl->body->setDamping(btScalar(m_Impl->linearDamping), btScalar(m_Impl->angularDamping));
}

PxReal PxRigidDynamic::getAngularDamping() const { return m_Impl->angularDamping; }

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters)
{
    // Both counts are held within 1 to 255: a request for 0 becomes 1, and 300 becomes 255.
    m_Impl->positionIterations = std::max<PxU32>(1, std::min<PxU32>(positionIters, 255));
    m_Impl->velocityIterations = std::max<PxU32>(1, std::min<PxU32>(velocityIters, 255));
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const
{
    positionIters = m_Impl->positionIterations;
    velocityIters = m_Impl->velocityIterations;
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold)
{
    m_Impl->sleepThreshold = threshold;
    // Kinetic energy per unit mass E = v²/2: Bullet's thresholds are speeds.
    const btScalar v = btSqrt(btScalar(2 * std::max(threshold, 0.0f)));
    // The same speed serves as the linear and the angular limit. A threshold of 0.02 gives
    // sqrt(0.04) = 0.2; negative thresholds count as 0 here, which keeps the square root valid.
    m_Impl->body->setSleepingThresholds(v, v);
}

PxReal PxRigidDynamic::getSleepThreshold() const { return m_Impl->sleepThreshold; }

void PxRigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    m_Impl->body->setLinearVelocity(ToBt(velocity));
    if (autowake)
        wakeUp();
}

PxVec3 PxRigidDynamic::getLinearVelocity() const
{
    // The actor origin's velocity: the centre's plus the turn about the
    // offset between the two.
    const btVector3 w = m_Impl->body->getAngularVelocity();
    // Points from the centre of mass to the actor origin. With the centre 1 above the origin and a
    // spin of (0,0,2), the offset is (0,-1,0) and the turn adds (2,0,0).
    const btVector3 offset = ToBt(getGlobalPose().p) - m_Impl->body->getCenterOfMassPosition();
    return FromBt(m_Impl->body->getLinearVelocity() + w.cross(offset));
}

void PxRigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    m_Impl->body->setAngularVelocity(ToBt(velocity));
    if (autowake)
        wakeUp();
}

PxVec3 PxRigidDynamic::getAngularVelocity() const { return FromBt(m_Impl->body->getAngularVelocity()); }

// Acts through the centre of mass, so it causes no spin. eFORCE and eACCELERATION build up until
// the next step, while the other two change velocity at once. For mass 2 and a vector of 4, an
// impulse adds 2 to the speed, a velocity change adds 4, and an acceleration is applied as a force
// of 8. Kinematic bodies ignore the call.
void PxRigidDynamic::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (m_Impl->IsKinematic())
        return;
    btRigidBody* body = m_Impl->body;
    const btVector3 f = ToBt(force);
    switch (mode)
    {
    case PxForceMode::eFORCE: body->applyCentralForce(f); break;
    case PxForceMode::eIMPULSE: body->applyCentralImpulse(f); break;
    case PxForceMode::eVELOCITY_CHANGE: body->setLinearVelocity(body->getLinearVelocity() + f); break;
    case PxForceMode::eACCELERATION: body->applyCentralForce(f * btScalar(m_Impl->mass)); break;
    }
    if (autowake)
        wakeUp();
}

void PxRigidDynamic::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (m_Impl->IsKinematic())
        return;
    btRigidBody* body = m_Impl->body;
    const btVector3 t = ToBt(torque);
    switch (mode)
    {
    case PxForceMode::eFORCE: body->applyTorque(t); break;
    case PxForceMode::eIMPULSE: body->applyTorqueImpulse(t); break;
    case PxForceMode::eVELOCITY_CHANGE:
        // The angular factor is applied by hand because setAngularVelocity does not do so, whereas
        // Bullet's torque calls do. Without it, a locked axis could start turning.
        body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
        break;
    case PxForceMode::eACCELERATION:
    {
        // Torque = I · α in the mass frame.
        const btMatrix3x3& basis = body->getWorldTransform().getBasis();
        // Vector times matrix multiplies by the transpose, which takes the world vector into the
        // mass frame where the inertia is diagonal. With inertia (1,2,4), a body turned 90 degrees
        // about z and a world input of (3,0,0), this gives (0,-3,0); scaling makes it (0,-6,0),
        // and turning it back yields a torque of (6,0,0).
        const btVector3 local = t * basis;
        const btVector3 scaled(local.x() * btScalar(m_Impl->inertia.x), local.y() * btScalar(m_Impl->inertia.y),
                               local.z() * btScalar(m_Impl->inertia.z));
        body->applyTorque(basis * scaled);
        break;
    }
    }
    if (autowake)
        wakeUp();
}

bool PxRigidDynamic::isSleeping() const { return m_Impl->body->getActivationState() == ISLAND_SLEEPING; }

// Restarts the sleep timer as well as the activation state. Kinematic bodies are skipped because
// they must stay in DISABLE_DEACTIVATION.
void PxRigidDynamic::wakeUp()
{
    if (!m_Impl->IsKinematic())
        m_Impl->body->activate(true);
}

void PxRigidDynamic::putToSleep()
{
    if (m_Impl->IsKinematic())
        return;
    // Clearing the velocities first keeps the body from resuming its old motion when it is woken.
    m_Impl->body->setLinearVelocity(btVector3(0, 0, 0));
    m_Impl->body->setAngularVelocity(btVector3(0, 0, 0));
    m_Impl->body->setActivationState(ISLAND_SLEEPING);
}

// Shares the mass among the shapes, sums their inertias about the chosen centre and stores the
// result. Call it again after shapes change. With no shapes the inertia stays zero, which Bullet
// treats as infinite on each axis.
bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose)
{
    PxActorImpl* impl = body.m_Impl;
    // Written as a negation so that NaN is refused along with zero and negative mass; the body is
    // then unchanged.
    if (!(mass > 0))
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: mass must be positive");
        return false;
    }
    // Has to come first: it rebuilds the compound around the new centre, and the child offsets
    // read below are measured from there.
    body.setCMassLocalPose(PxTransform(massLocalPose != nullptr ? *massLocalPose : PxVec3()));
    // Inertia of the compound about the centre of mass, each shape's share
    // of the mass by its volume.
    btScalar totalVolume = 0;
    PxVector<btScalar> volumes;
    for (PxShape* shape : impl->shapes)
    {
        const PxShapeImpl& s = *shape->m_Impl;
        btScalar volume = 0;
        if (s.type == PxGeometryType::eBOX)
            volume = 8 * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
        else if (s.type == PxGeometryType::eSPHERE)
            volume = btScalar(4.0 / 3.0 * SIMD_PI) * s.radius * s.radius * s.radius;
        else if (s.type == PxGeometryType::eCAPSULE)
            volume = btScalar(SIMD_PI) * s.radius * s.radius * (2 * s.halfHeight + btScalar(4.0 / 3.0) * s.radius);
        volumes.push_back(volume);
        totalVolume += volume;
    }
    btVector3 inertia(0, 0, 0);
    for (size_t i = 0; i < impl->shapes.size(); ++i)
    {
        // Two boxes with volumes 8 and 1 and a mass of 9 get shares of 8 and 1. If no shape has a
        // computed volume, the mass is split evenly: 10 over two shapes gives 5 each.
        const btScalar share = totalVolume > 0 ? btScalar(mass) * volumes[i] / totalVolume : btScalar(mass) / impl->shapes.size();
        btVector3 local;
        impl->shapes[i]->m_Impl->bt->calculateLocalInertia(share, local);
        // Parallel-axis term for the child's offset from the centre.
        const btVector3 d = impl->compound->getChildTransform(int(i)).getOrigin();
        // Each axis gains the share times the squared distance from that axis. An offset of
        // (0,2,0) with a share of 3 adds (12,0,12).
        inertia += local + btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(), d.x() * d.x() + d.y() * d.y()) * share;
    }
    impl->mass = mass;
    impl->inertia = FromBt(inertia);
    // On a kinematic body the new values are stored but reach Bullet only once the kinematic flag
    // is cleared.
    impl->ApplyMassProperties();
    return true;
}
} // namespace physx
