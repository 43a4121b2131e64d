/*
 * Defines the vocabulary with which a scene decides what happens to a pair of objects. A filter
 * shader receives the attributes and filter data of both, writes the wanted pair behaviour through
 * its pairFlags reference and returns filter flags about the pair as a whole. Attributes, filter
 * flags and pair flags are plain 32-bit masks built from the enums here, so they combine with
 * bitwise operators.
 */
#pragma once
// Collision filtering: filter data, object attributes, pair flags and the
// filter shader.
#include "platform/physx/PxMath.h"

namespace physx
{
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
// The type values lie below the lowest PxFilterObjectFlag bit, so type and flags can share one
// attribute word: a kinematic dynamic actor is 1 | 16 = 17.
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
        // Contacts are solved but no touch event is asked for; a shader that wants events must add
        // the notify flags itself.
        eCONTACT_DEFAULT = eSOLVE_CONTACT,
        // Works out as 4 | 16 = 20. Without eSOLVE_CONTACT the pair gets no collision response.
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST,
    };
};
typedef PxU32 PxPairFlags;

// A plain function pointer carries no state of its own, so settings reach the shader through
// constantBlock and its size in bytes.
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
} // namespace physx
