#pragma once
// Our physics kit: the objects and operations the engine's physics
// integration calls, with Bullet doing the simulation beneath. Every value is
// single precision here whatever precision Bullet was built with; the layer
// converts at its boundary. Nothing here includes engine headers.
// This header includes every family's header; engine files include the ones
// they use.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxPhysics.h"
#include "platform/physx/PxCooking.h"
#include "platform/physx/PxTask.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxGeometry.h"
#include "platform/physx/PxMeshes.h"
#include "platform/physx/PxMaterial.h"
#include "platform/physx/PxShape.h"
#include "platform/physx/PxActor.h"
#include "platform/physx/PxSimulationEventCallback.h"
#include "platform/physx/PxCloth.h"
#include "platform/physx/PxQueryReport.h"
#include "platform/physx/PxScene.h"
#include "platform/physx/PxController.h"
#include "platform/physx/PxBatchQuery.h"
#include "platform/physx/PxVehicle.h"
