#pragma once
// Vehicles: tire friction, suspension rays, updates and sprung masses. The
// layer defines no vehicle dynamics, so no vehicle can be made; the calls
// below run over empty lists and report an error when handed one.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxBatchQuery.h"

namespace physx
{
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
