// Vehicles: the friction table, the sprung-mass routine, and the suspension
// and update calls, which have no vehicle to work on in this layer.
#include "platform/physx/PxInternal.h"
#include <cmath>

namespace physx
{
PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 nbTireTypes,
                                                                                                   PxU32 nbSurfaceTypes)
{
    auto* pairs = PxNew<PxVehicleDrivableSurfaceToTireFrictionPairs>("PxVehicleDrivableSurfaceToTireFrictionPairs");
    pairs->m_TireTypes = nbTireTypes;
    pairs->m_SurfaceTypes = nbSurfaceTypes;
    pairs->m_Friction.assign(size_t(nbTireTypes) * nbSurfaceTypes, 1.0f);
    return pairs;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release() { PxDelete(this); }

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value)
{
    if (surfaceType < m_SurfaceTypes && tireType < m_TireTypes)
        m_Friction[size_t(surfaceType) * m_TireTypes + tireType] = value;
}

PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    if (surfaceType < m_SurfaceTypes && tireType < m_TireTypes)
        return m_Friction[size_t(surfaceType) * m_TireTypes + tireType];
    return 0.0f;
}

void PxVehicleSuspensionRaycasts(PxBatchQuery*, PxU32 nbVehicles, PxVehicleWheels**, PxU32, PxRaycastQueryResult*)
{
    if (nbVehicles != 0)
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxVehicleSuspensionRaycasts: this layer simulates no vehicles");
}

void PxVehicleUpdates(PxReal, const PxVec3&, const PxVehicleDrivableSurfaceToTireFrictionPairs*, PxU32 nbVehicles,
                      PxVehicleWheels**, PxVehicleWheelQueryResult*)
{
    if (nbVehicles != 0)
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxVehicleUpdates: this layer simulates no vehicles");
}

namespace
{
// Solves the k x k system (k <= 3) in place; false when it is singular.
bool Solve(double a[3][3], double b[3], int k)
{
    for (int col = 0; col < k; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < k; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (std::fabs(a[pivot][col]) < 1e-9)
            return false;
        for (int c = 0; c < k; ++c)
            std::swap(a[col][c], a[pivot][c]);
        std::swap(b[col], b[pivot]);
        for (int row = 0; row < k; ++row)
        {
            if (row == col)
                continue;
            const double f = a[row][col] / a[col][col];
            for (int c = 0; c < k; ++c)
                a[row][c] -= f * a[col][c];
            b[row] -= f * b[col];
        }
    }
    for (int i = 0; i < k; ++i)
        b[i] /= a[i][i];
    return true;
}
} // namespace

void PxVehicleComputeSprungMasses(PxU32 count, const PxVec3* coordinates, const PxVec3& centreOfMass, PxReal totalMass,
                                  PxU32 gravityDirection, PxReal* sprungMasses)
{
    if (count == 0)
        return;
    // Rows of the balance: the sum of the masses, and the moments about the
    // centre of mass along the two axes across gravity.
    const int axisA = gravityDirection == 0 ? 1 : 0;
    const int axisB = gravityDirection == 2 ? 1 : 2;
    auto component = [](const PxVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    std::vector<double> rows[3];
    for (PxU32 i = 0; i < count; ++i)
    {
        rows[0].push_back(1.0);
        rows[1].push_back(double(component(coordinates[i], axisA)) - component(centreOfMass, axisA));
        rows[2].push_back(double(component(coordinates[i], axisB)) - component(centreOfMass, axisB));
    }
    // The least-norm solution m = R^T (R R^T)^-1 b over the rows that are
    // independent: all three, else the sum with one moment, else the sum.
    const int choices[4][3] = {{0, 1, 2}, {0, 1, -1}, {0, 2, -1}, {0, -1, -1}};
    for (const auto& choice : choices)
    {
        const int k = choice[2] >= 0 ? 3 : choice[1] >= 0 ? 2 : 1;
        double a[3][3] = {};
        double b[3] = {double(totalMass), 0.0, 0.0};
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c)
                for (PxU32 i = 0; i < count; ++i)
                    a[r][c] += rows[choice[r]][i] * rows[choice[c]][i];
        if (!Solve(a, b, k))
            continue;
        for (PxU32 i = 0; i < count; ++i)
        {
            double m = 0;
            for (int r = 0; r < k; ++r)
                m += rows[choice[r]][i] * b[r];
            sprungMasses[i] = PxReal(m);
        }
        return;
    }
}
} // namespace physx
