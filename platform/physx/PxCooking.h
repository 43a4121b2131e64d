#pragma once
// The cooking of convex and triangle meshes into the layer's stored form.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxMeshes.h"

namespace physx
{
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
} // namespace physx
