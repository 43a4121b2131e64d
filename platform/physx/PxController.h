#pragma once
// Character controllers and their manager.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxMaterial.h"
#include "platform/physx/PxShape.h"
#include "platform/physx/PxActor.h"
#include "platform/physx/PxScene.h"

namespace physx
{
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
} // namespace physx
