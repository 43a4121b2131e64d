// Scenes: one Bullet dynamics world each. The filter shader runs once for
// every shape pair of two actors whose bounds start to overlap; a pair it
// suppresses never collides and only pairs that solve contacts respond. Each
// step's touching pairs are compared with the previous step's to find the
// touches that were found, persist or were lost.
#include "platform/physx/PxInternal.h"
#include <algorithm>

namespace physx
{
namespace
{
// Contact response only for actor pairs with a pair that solves contacts.
class FilteringDispatcher : public btCollisionDispatcher
{
public:
    FilteringDispatcher(btCollisionConfiguration* configuration, PxSceneImpl* scene)
        : btCollisionDispatcher(configuration), m_Scene(scene)
    {
    }

    // Bullet's own rule applies first, then the stored filter has to hold a solving shape pair.
    // Without a response the contact manifolds still exist, so CollectEvents can report touches
    // for pairs that pass through each other. The answer covers the whole actor pair: one solving
    // shape pair is enough.
    bool needsResponse(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsResponse(body0, body1))
            return false;
        const ActorPairFilter* filter = m_Scene->FindFilter(ActorOf(body0), ActorOf(body1));
        return filter != nullptr && filter->anySolve;
    }

private:
    PxSceneImpl* m_Scene;
};

// Builds what the filter shader learns about one side of a pair. A kinematic actor counts as
// dynamic with the kinematic flag on top, and the trigger flag belongs to the shape, so two shapes
// of one actor can differ.
PxFilterObjectAttributes AttributesOf(const PxActorImpl& actor, const PxShapeImpl& shape)
{
    PxFilterObjectAttributes attributes = actor.IsDynamic() ? PxFilterObjectType::eRIGID_DYNAMIC : PxFilterObjectType::eRIGID_STATIC;
    if (actor.IsKinematic())
        attributes |= PxFilterObjectFlag::eKINEMATIC;
    if ((shape.flags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        attributes |= PxFilterObjectFlag::eTRIGGER;
    return attributes;
}

// A shape with neither flag, for example one used only for scene queries, is never shown to the
// filter shader and gets no entry in the pair filter.
bool TakesPart(const PxShapeImpl& shape)
{
    return (shape.flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
}
} // namespace

// Bullet calls this through the overlap filter callback set in createScene. It runs the shader for
// every shape combination, stores the outcome in pairFilters for needsResponse and CollectEvents,
// and lets the actor pair through when at least one shape pair is kept.
bool PxSceneImpl::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    PxActorImpl* a = ActorOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
    PxActorImpl* b = ActorOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
    if (a == nullptr || b == nullptr || a == b)
        return false;
    // Moving here means driven by the simulation; a kinematic actor is dynamic by type but does
    // not count.
    const bool aMoves = a->IsDynamic() && !a->IsKinematic();
    const bool bMoves = b->IsDynamic() && !b->IsKinematic();
    // Static and kinematic bodies never pair with each other, unless a
    // trigger is involved.
    bool anyTrigger = false;
    for (PxShape* s : a->shapes)
        anyTrigger |= (s->m_Impl->flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    for (PxShape* s : b->shapes)
        anyTrigger |= (s->m_Impl->flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    // Two non-moving actors pass only with a trigger and at least one dynamic type. A static
    // trigger against a kinematic actor goes on to the shader; a static trigger against a static
    // actor is rejected here.
    if (!aMoves && !bMoves && !(anyTrigger && (a->IsDynamic() || b->IsDynamic())))
        return false;

    ActorPairFilter filter;
    for (PxShape* sa : a->shapes)
        for (PxShape* sb : b->shapes)
        {
            const PxShapeImpl& ia = *sa->m_Impl;
            const PxShapeImpl& ib = *sb->m_Impl;
            // A skipped combination leaves no record, so a later Find for it has no entry to
            // return and its contact points are ignored.
            if (!TakesPart(ia) || !TakesPart(ib))
                continue;
            const bool trigger = ((ia.flags | ib.flags) & PxShapeFlag::eTRIGGER_SHAPE) != 0;
            PxPairFlags pairFlags = 0;
            const PxFilterFlags result = shader(AttributesOf(*a, ia), ia.simulation, AttributesOf(*b, ib), ib.simulation,
                                                pairFlags, shaderData, shaderDataSize);
            // Kill and suppress are treated alike: either one clears kept. The pair is stored even
            // then, with shape0 from proxy0's actor and shape1 from proxy1's; CollectEvents
            // compares against that order.
            ShapePairFilter pair{sa, sb, pairFlags, (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0, trigger};
            if (pair.kept)
            {
                filter.anyKept = true;
                // Triggers never contribute to the response, whatever flags the shader returned
                // for them.
                if (!trigger && (pairFlags & PxPairFlag::eSOLVE_CONTACT) != 0)
                    filter.anySolve = true;
            }
            filter.pairs.push_back(pair);
        }
    const bool keep = filter.anyKept;
    // The broadphase asks from the main thread (adding bodies) or from the
    // stepping task; never from both at once.
    const_cast<PxSceneImpl*>(this)->pairFilters[Ordered(a, b)] = std::move(filter);
    return keep;
}

// The key is ordered, so both argument orders find the same entry. Null means no filter is stored
// for the pair; a pair the shader suppressed does have an entry, with anyKept false.
const ActorPairFilter* PxSceneImpl::FindFilter(PxActorImpl* a, PxActorImpl* b) const
{
    auto it = pairFilters.find(Ordered(a, b));
    return it != pairFilters.end() ? &it->second : nullptr;
}

// Walks all stored pairs, since the actor may be either half of a key. Erasing returns the next
// iterator, so the loop advances by itself only when it keeps an entry.
void PxSceneImpl::ForgetActorFilters(PxActorImpl* actor)
{
    for (auto it = pairFilters.begin(); it != pairFilters.end();)
        if (it->first.first == actor || it->first.second == actor)
            it = pairFilters.erase(it);
        else
            ++it;
}

void PxSceneImpl::RefilterActor(PxActorImpl* actor)
{
    // Dropping the actor's broadphase pairs makes the filter run again for
    // them at the next step.
    ForgetActorFilters(actor);
    // A body without a broadphase handle is not in the world and has no pairs to drop.
    if (actor->body->getBroadphaseHandle() != nullptr)
        world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(actor->body->getBroadphaseHandle(), dispatcher);
}

// The per-body gravity has to be cleared after addRigidBody, because Bullet gives a body the
// world's gravity when it is added.
void PxSceneImpl::AddBody(PxActorImpl* actor)
{
    world->addRigidBody(actor->body);
    if (actor->IsDynamic())
    {
        if ((actor->actorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0)
            actor->body->setGravity(btVector3(0, 0, 0));
        if ((flags & PxSceneFlag::eENABLE_CCD) != 0)
        {
            // Continuous contact for fast bodies: a swept sphere inside the
            // body's bounds once it moves more than half of its size a step.
            btVector3 minimum, maximum;
            actor->body->getCollisionShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
            // The smallest extent of the local bounds. A 2 x 1 x 4 box gives 1, so sweeping starts
            // above 0.5 of motion in a step, with a sphere of radius 0.4 that stays within the
            // thinnest side.
            const btScalar size = (maximum - minimum).minAxis() == 0 ? (maximum - minimum).x() : (maximum - minimum)[(maximum - minimum).minAxis()];
            actor->body->setCcdMotionThreshold(size * btScalar(0.5));
            actor->body->setCcdSweptSphereRadius(size * btScalar(0.4));
        }
    }
}

// The filters are keyed by actor pointer, so they must go with the body; a stale entry could
// otherwise match a later actor created at the same address.
void PxSceneImpl::RemoveBody(PxActorImpl* actor)
{
    ForgetActorFilters(actor);
    world->removeRigidBody(actor->body);
}

// Ends every recorded touch of a shape that goes away outside a step. The lost events are queued
// at once and wait for the next Deliver, and the records are erased so that CollectEvents does not
// report the same loss again.
void PxSceneImpl::ShapeRemoved(PxShape* shape, bool actorDeleted)
{
    for (auto it = previousContacts.begin(); it != previousContacts.end();)
    {
        const TouchRecord& record = it->second;
        if (record.filter.shape0 != shape && record.filter.shape1 != shape)
        {
            ++it;
            continue;
        }
        if ((record.filter.flags & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0)
        {
            PendingContact lost;
            lost.header.actors[0] = record.actor0;
            lost.header.actors[1] = record.actor1;
            // Tells which side of the pair was removed, so the listener knows which of the two
            // shapes, and with actorDeleted which actor, is going.
            const bool first = record.filter.shape0 == shape;
            if (actorDeleted)
                lost.header.flags = first ? PxContactPairHeaderFlag::eDELETED_ACTOR_0 : PxContactPairHeaderFlag::eDELETED_ACTOR_1;
            lost.pair.shapes[0] = record.filter.shape0;
            lost.pair.shapes[1] = record.filter.shape1;
            lost.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
            lost.pair.flags = first ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1;
            pendingContacts.push_back(std::move(lost));
        }
        // Erased whether or not an event was wanted, since the record holds pointers to the
        // removed shape.
        it = previousContacts.erase(it);
    }
    for (auto it = previousTriggers.begin(); it != previousTriggers.end();)
    {
        const TouchRecord& record = it->second;
        if (record.filter.shape0 != shape && record.filter.shape1 != shape)
        {
            ++it;
            continue;
        }
        if ((record.filter.flags & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0)
        {
            PxTriggerPair lost;
            // In trigger records shape0 is the trigger; CollectEvents puts it there when the
            // record is made.
            lost.triggerShape = record.filter.shape0;
            lost.triggerActor = static_cast<PxRigidActor*>(record.actor0);
            lost.otherShape = record.filter.shape1;
            lost.otherActor = static_cast<PxRigidActor*>(record.actor1);
            lost.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
            lost.flags = record.filter.shape0 == shape ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
            pendingTriggers.push_back(lost);
        }
        it = previousTriggers.erase(it);
    }
}

// Runs on the dispatcher's thread through StepTask. Cloths follow the rigid bodies, and events are
// gathered last, from the manifolds this step left behind; they are only queued here and reach the
// callback in Deliver.
void PxSceneImpl::Step()
{
    // With zero substeps Bullet advances exactly once by the whole time step, without splitting it
    // or carrying a remainder into the next call.
    world->stepSimulation(btScalar(stepDt), 0, btScalar(stepDt));
    for (PxCloth* cloth : cloths)
        StepCloth(*cloth, stepDt, gravity);
    CollectEvents();
}

// Turns Bullet's manifolds into one record per touching shape pair, then compares these with the
// previous step's records. A pair in both persists, one only in the new map was found, one only in
// the old map was lost. Sleep changes are collected at the end.
void PxSceneImpl::CollectEvents()
{
    PxMap<ShapePair, TouchRecord> contacts, triggers;
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        // A manifold can outlive its contacts while the bounds still overlap; without points it is
        // no touch.
        if (manifold->getNumContacts() == 0)
            continue;
        PxActorImpl* a0 = ActorOf(manifold->getBody0());
        PxActorImpl* a1 = ActorOf(manifold->getBody1());
        const ActorPairFilter* filter = FindFilter(a0, a1);
        if (filter == nullptr)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // One manifold covers a whole actor pair, so each point has to be traced to its own
            // shapes through the child indices Bullet stored in it.
            PxShape* s0 = a0->ShapeAt(point.m_index0);
            PxShape* s1 = a1->ShapeAt(point.m_index1);
            const ShapePairFilter* pair = filter->Find(s0, s1);
            if (pair == nullptr || !pair->kept)
                continue;
            PxMap<ShapePair, TouchRecord>& into = pair->trigger ? triggers : contacts;
            // Several points of one shape pair, even from different manifolds, share this record
            // because the key ignores the order of the shapes.
            TouchRecord& record = into[Ordered(s0, s1)];
            // Bullet may list the bodies in the opposite order from the one the filter saw. Events
            // follow the filter's order, so actors, normal and position are flipped to match.
            const bool swapped = pair->shape0 != s0;
            // A null shape0 marks a record the map has just created; later points of the same pair
            // only add to its point list.
            if (record.filter.shape0 == nullptr)
            {
                record.filter = *pair;
                record.actor0 = swapped ? a1->owner : a0->owner;
                record.actor1 = swapped ? a0->owner : a1->owner;
                if (pair->trigger && (pair->shape0->m_Impl->flags & PxShapeFlag::eTRIGGER_SHAPE) == 0)
                {
                    // The trigger comes first in trigger pairs.
                    std::swap(record.filter.shape0, record.filter.shape1);
                    std::swap(record.actor0, record.actor1);
                }
            }
            if (!pair->trigger && (pair->flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) != 0)
            {
                // Bullet's normal points from body 1 towards body 0; the
                // kit's from shape 1 towards shape 0.
                PxContactPairPoint out;
                const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                // The position lies on the surface of the pair's shape 1: that is Bullet's body 1
                // normally, and its body 0 when swapped. The separation below is negative while
                // the shapes penetrate.
                out.position = FromBt(swapped ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
                out.separation = float(point.getDistance());
                out.normal = FromBt(normal);
                // The applied impulse is a length along the normal, so an impulse of 3 on a normal
                // of (0, 1, 0) is reported as (0, 3, 0). Friction is not included.
                out.impulse = FromBt(normal * point.getAppliedImpulse());
                record.points.push_back(out);
            }
        }
    }

    for (auto& entry : contacts)
    {
        const TouchRecord& record = entry.second;
        // Existence is judged by the previous step's record, which is kept for every touching
        // pair, including those whose filter asked for no events.
        const bool existed = previousContacts.count(entry.first) != 0;
        const PxPairFlags wanted = existed ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : PxPairFlag::eNOTIFY_TOUCH_FOUND;
        if ((record.filter.flags & wanted) == 0)
            continue;
        PendingContact event;
        event.header.actors[0] = record.actor0;
        event.header.actors[1] = record.actor1;
        event.pair.shapes[0] = record.filter.shape0;
        event.pair.shapes[1] = record.filter.shape1;
        event.pair.events = wanted;
        event.points = record.points;
        // Points are present only when the filter asked for them, so this flag tells the listener
        // whether there are impulses to extract.
        if (!event.points.empty())
            event.pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        pendingContacts.push_back(std::move(event));
    }
    for (auto& entry : previousContacts)
    {
        const TouchRecord& record = entry.second;
        // The pair has no record in this step, so the wish for a lost event is read from the flags
        // stored when it last touched. Such an event carries no points.
        if (contacts.count(entry.first) != 0 || (record.filter.flags & PxPairFlag::eNOTIFY_TOUCH_LOST) == 0)
            continue;
        PendingContact event;
        event.header.actors[0] = record.actor0;
        event.header.actors[1] = record.actor1;
        event.pair.shapes[0] = record.filter.shape0;
        event.pair.shapes[1] = record.filter.shape1;
        event.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
        pendingContacts.push_back(std::move(event));
    }
    // A trigger pair that began (found) or ended (lost) in this step, when its
    // filter asked for that event.
    const auto queueTrigger = [&](const auto& record, PxPairFlag::Enum status) {
        if ((record.filter.flags & status) == 0)
            return;
        PxTriggerPair pair;
        pair.triggerShape = record.filter.shape0;
        pair.triggerActor = static_cast<PxRigidActor*>(record.actor0);
        pair.otherShape = record.filter.shape1;
        pair.otherActor = static_cast<PxRigidActor*>(record.actor1);
        pair.status = status;
        pendingTriggers.push_back(pair);
    };
    // Unlike contacts, a trigger pair that merely stays inside produces no event; only its
    // beginning and its end do.
    for (auto& entry : triggers)
        if (previousTriggers.count(entry.first) == 0)
            queueTrigger(entry.second, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    for (auto& entry : previousTriggers)
        if (triggers.count(entry.first) == 0)
            queueTrigger(entry.second, PxPairFlag::eNOTIFY_TOUCH_LOST);
    // Points are only needed for the step they were found in.
    for (auto& entry : contacts)
        entry.second.points.clear();
    // This step's records become the reference for the next comparison. It has to come after both
    // loops over the old records, which would otherwise see no difference.
    previousContacts.swap(contacts);
    previousTriggers.swap(triggers);

    for (PxActorImpl* actor : actors)
    {
        if (!actor->IsDynamic() || (actor->actorFlags & PxActorFlag::eSEND_SLEEP_NOTIFIES) == 0)
            continue;
        const bool sleeping = actor->body->getActivationState() == ISLAND_SLEEPING;
        // Only a change is reported. addActor stores the initial state, so an actor that is added
        // asleep does not produce a sleep event for that.
        if (sleeping != actor->wasSleeping)
            (sleeping ? pendingSleep : pendingWake).push_back(actor->owner);
        actor->wasSleeping = sleeping;
    }
}

// Hands the queued events to the callback on the thread that called fetchResults. The queues are
// swapped into locals first, so anything a callback causes to be queued, such as a lost touch from
// removing an actor, waits for the next delivery and does not disturb these loops.
void PxSceneImpl::Deliver()
{
    PxVector<PxTriggerPair> triggerPairs;
    PxVector<PendingContact> contactPairs;
    PxVector<PxConstraintInfo> breaks;
    PxVector<PxActor*> wake, sleep;
    triggerPairs.swap(pendingTriggers);
    contactPairs.swap(pendingContacts);
    breaks.swap(pendingBreaks);
    wake.swap(pendingWake);
    sleep.swap(pendingSleep);
    // Without a callback the events are dropped, not saved: the queues have already been emptied.
    if (callback == nullptr)
        return;
    if (!breaks.empty())
        callback->onConstraintBreak(breaks.data(), (PxU32)breaks.size());
    if (!wake.empty())
        callback->onWake(wake.data(), (PxU32)wake.size());
    if (!sleep.empty())
        callback->onSleep(sleep.data(), (PxU32)sleep.size());
    for (PendingContact& contact : contactPairs)
    {
        // The point pointer refers to this local entry, so it is valid only during the onContact
        // call; a listener that needs the points later must copy them.
        contact.pair.contactCount = (PxU32)contact.points.size();
        contact.pair.m_Points = contact.points.data();
        callback->onContact(contact.header, &contact.pair, 1);
    }
    if (!triggerPairs.empty())
        callback->onTrigger(triggerPairs.data(), (PxU32)triggerPairs.size());
}

void StepTask::run() { scene->Step(); }

// Runs after the step itself. It marks the step as done and wakes waiting threads before it lets
// the completion task go, so that task can already fetch the results.
void StepTask::release()
{
    // Taken out before the step is marked done, because from then on another thread may fetch and
    // call simulate again, which sets a new continuation on this same task.
    PxBaseTask* continuation = mCont;
    mCont = nullptr;
    {
        std::lock_guard<std::mutex> lock(scene->mutex);
        scene->stepDone = true;
    }
    scene->stepDoneSignal.notify_all();
    if (continuation != nullptr)
        continuation->removeReference();
}

// Copies points from startIndex on until the buffer is full or the points run out, and answers how
// many were written. With 5 points, a start of 4 and room for 2, it writes 1; a start of 5 or more
// writes none.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < contactCount && written < bufferSize; ++i)
        buffer[written++] = m_Points[i];
    return written;
}

// ---------------------------------------------------------------------------

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createScene: invalid scene description (filter shader and CPU dispatcher are required)");
        return nullptr;
    }
    PxScene* scene = PxNew<PxScene>("PxScene");
    PxSceneImpl* impl = PxNew<PxSceneImpl>("PxSceneImpl");
    scene->m_Physics = this;
    scene->m_Impl = impl;
    impl->owner = scene;
    impl->shader = desc.filterShader;
    impl->shaderData = desc.filterShaderData;
    impl->shaderDataSize = desc.filterShaderDataSize;
    impl->callback = desc.simulationEventCallback;
    impl->taskManager.m_Dispatcher = desc.cpuDispatcher;
    impl->flags = desc.flags;
    impl->stepTask.scene = impl;
    // Bullet's parts are built in order of dependence: the dispatcher needs the configuration, and
    // the world needs all four. PxScene::release deletes them in the reverse order.
    impl->configuration = PxNew<btDefaultCollisionConfiguration>("btDefaultCollisionConfiguration");
    impl->dispatcher = PxNew<FilteringDispatcher>("btCollisionDispatcher", impl->configuration, impl);
    impl->broadphase = PxNew<btDbvtBroadphase>("btDbvtBroadphase");
    impl->solver = PxNew<btSequentialImpulseConstraintSolver>("btSequentialImpulseConstraintSolver");
    impl->world = PxNew<btDiscreteDynamicsWorld>("btDiscreteDynamicsWorld", impl->dispatcher, impl->broadphase,
                                                 impl->solver, impl->configuration);
    // Must be in place before the first body is added, since addRigidBody already asks the
    // broadphase for pairs.
    impl->world->getPairCache()->setOverlapFilterCallback(impl);
    impl->world->getDispatchInfo().m_useContinuous = (desc.flags & PxSceneFlag::eENABLE_CCD) != 0;
    // These setters write into the world as well as into the scene's own copy, so they can run
    // only once the world exists.
    scene->setGravity(desc.gravity);
    scene->setBounceThresholdVelocity(desc.bounceThresholdVelocity);
    ++m_SceneCount;
    return scene;
}

void PxScene::release()
{
    PxSceneImpl* impl = m_Impl;
    // Waits for the worker to finish the step before anything it uses is torn down; the events of
    // that step are still delivered.
    if (impl->running)
        fetchResults(true);
    // Controllers go with the scene; their managers stay until released.
    while (!impl->controllerManagers.empty())
        impl->controllerManagers.back()->DetachFromScene();
    // Each of these loops ends only because the call takes the last entry out of the list it is
    // reading.
    while (!impl->actors.empty())
        impl->actors.back()->owner->release();
    // Cloths stay with their owners, outside any scene.
    while (!impl->cloths.empty())
        impl->owner->removeCloth(*impl->cloths.back());
    PxDelete(impl->world);
    PxDelete(impl->solver);
    PxDelete(impl->broadphase);
    PxDelete(static_cast<FilteringDispatcher*>(impl->dispatcher));
    PxDelete(impl->configuration);
    PxDelete(impl);
    --m_Physics->m_SceneCount;
    PxDelete(this);
}

void PxScene::setGravity(const PxVec3& gravity)
{
    m_Impl->gravity = gravity;
    // Bodies with gravity disabled keep none.
    m_Impl->world->setGravity(ToBt(gravity));
}

PxVec3 PxScene::getGravity() const { return m_Impl->gravity; }

void PxScene::setBounceThresholdVelocity(PxReal velocity)
{
    m_Impl->bounceThreshold = velocity;
    m_Impl->world->getSolverInfo().m_restitutionVelocityThreshold = btScalar(velocity);
}

PxReal PxScene::getBounceThresholdVelocity() const { return m_Impl->bounceThreshold; }
void PxScene::setSimulationEventCallback(PxSimulationEventCallback* callback) { m_Impl->callback = callback; }
PxSimulationEventCallback* PxScene::getSimulationEventCallback() const { return m_Impl->callback; }
PxSceneFlags PxScene::getFlags() const { return m_Impl->flags; }
PxCpuDispatcher* PxScene::getCpuDispatcher() const { return m_Impl->taskManager.m_Dispatcher; }
PxTaskManager* PxScene::getTaskManager() const { return &m_Impl->taskManager; }

void PxScene::addActor(PxActor& actor)
{
    PxActorImpl* impl = actor.m_Impl;
    if (impl->scene != nullptr)
    {
        // An actor belongs to at most one scene; it has to be removed from the old one before it
        // can be added here.
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor: actor already belongs to a scene");
        return;
    }
    if (m_Impl->running)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor: not allowed while the simulation is running");
        return;
    }
    impl->scene = this;
    m_Impl->actors.push_back(impl);
    if (impl->IsDynamic() && (impl->actorFlags & PxActorFlag::eDISABLE_GRAVITY) == 0)
        impl->body->setGravity(ToBt(m_Impl->gravity));
    m_Impl->AddBody(impl);
    // Baseline for the sleep and wake events that CollectEvents derives from changes of this
    // value.
    impl->wasSleeping = impl->IsDynamic() && impl->body->getActivationState() == ISLAND_SLEEPING;
}

void PxScene::removeActor(PxActor& actor)
{
    PxActorImpl* impl = actor.m_Impl;
    if (impl->scene != this)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::removeActor: actor does not belong to this scene");
        return;
    }
    if (m_Impl->running)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::removeActor: not allowed while the simulation is running");
        return;
    }
    // Ends the actor's open touches now. Left in place, their records would still point to it and
    // the next step would report them as lost.
    for (PxShape* shape : impl->shapes)
        m_Impl->ShapeRemoved(shape, true);
    m_Impl->RemoveBody(impl);
    m_Impl->actors.erase(std::find(m_Impl->actors.begin(), m_Impl->actors.end(), impl));
    impl->scene = nullptr;
}

PxU32 PxScene::getNbActors(PxActorTypeSelectionFlags types) const
{
    PxU32 count = 0;
    for (PxActorImpl* actor : m_Impl->actors)
        if ((types & (actor->IsDynamic() ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC : PxActorTypeSelectionFlag::eRIGID_STATIC)) != 0)
            ++count;
    return count;
}

// startIndex counts only actors of the wanted types, in the order they were added. With 5 matches,
// a start of 2 and room for 2, it returns the third and fourth; a caller can page on by adding the
// returned count.
PxU32 PxScene::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 index = 0, written = 0;
    for (PxActorImpl* actor : m_Impl->actors)
    {
        if ((types & (actor->IsDynamic() ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC : PxActorTypeSelectionFlag::eRIGID_STATIC)) == 0)
            continue;
        if (index++ < startIndex)
            continue;
        if (written == bufferSize)
            break;
        buffer[written++] = actor->owner;
    }
    return written;
}

// Prepares the step on the calling thread and hands it to the dispatcher. Until fetchResults
// succeeds, running stays set, and further simulate, addActor and removeActor calls are refused.
void PxScene::simulate(PxReal dt, PxBaseTask* completionTask)
{
    PxSceneImpl* impl = m_Impl;
    if (impl->running)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::simulate: the previous step has not been fetched");
        return;
    }
    // Written as a negation so that a NaN time step is refused too.
    if (!(dt > 0))
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxScene::simulate: the time step must be greater than zero");
        return;
    }
    // Kinematic targets and the solver iterations of this step.
    PxU32 iterations = 1;
    for (PxActorImpl* actor : impl->actors)
    {
        if (!actor->IsDynamic())
            continue;
        // Bullet has one iteration count for the whole world, so the most demanding dynamic actor
        // decides: actors asking for 4, 8 and 2 make every body solve with 8.
        iterations = std::max(iterations, actor->positionIterations);
        if (actor->hasTarget)
        {
            // The target is the actor's pose, while the body's transform includes the massLocal
            // offset. Without rotation, a target at x = 10 with an offset of x = 1 puts the body
            // at x = 11. Each target is used once.
            actor->body->setWorldTransform(ToBt(actor->target * actor->massLocal));
            actor->hasTarget = false;
        }
    }
    impl->world->getSolverInfo().m_numIterations = int(iterations);
    impl->stepDt = dt;
    impl->running = true;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->stepDone = false;
    }
    impl->stepTask.setContinuation(impl->taskManager, completionTask);
    // Dropping this reference lets the task be dispatched, and the step may start on another
    // thread at once. Everything it reads, such as stepDt and stepDone, must therefore be set
    // above.
    impl->stepTask.removeReference();
}

// Answers whether results can be fetched, without delivering anything. With no step under way it
// is true immediately, so a blocking call cannot hang on a step that was never started.
bool PxScene::checkResults(bool block)
{
    PxSceneImpl* impl = m_Impl;
    if (!impl->running)
        return true;
    std::unique_lock<std::mutex> lock(impl->mutex);
    if (block)
        impl->stepDoneSignal.wait(lock, [impl] { return impl->stepDone; });
    return impl->stepDone;
}

// Also true when no step was started; queued events, such as lost touches from removed actors, are
// delivered then too. running is cleared before Deliver, so callbacks may already add or remove
// actors or start the next step.
bool PxScene::fetchResults(bool block)
{
    PxSceneImpl* impl = m_Impl;
    if (!checkResults(block))
        return false;
    impl->running = false;
    impl->Deliver();
    return true;
}

// Goes straight into the queue, so the next fetchResults that succeeds reports it even if no step
// was simulated in between.
void PxScene::queueConstraintBreakForTesting(const PxConstraintInfo& info) { m_Impl->pendingBreaks.push_back(info); }
} // namespace physx
