// Start-up objects of the kit: foundation, physics object, cooking object,
// materials, the extension and vehicle libraries; the allocation hooks that
// send every allocation of Bullet and of the layer to the engine's allocator.
#include "platform/physx/PxInternal.h"
#include <LinearMath/btAlignedAllocator.h>
#include <cstdint>
#include <cstring>

namespace physx
{
namespace
{
// The one live foundation. Allocation, freeing and error reports all branch on whether it is set.
PxFoundation* s_Foundation = nullptr;
bool s_FoundationFailsForTesting = false;
bool s_ExtensionsInitialized = false;
bool s_VehicleSDKInitialized = false;

// Bullet asks for 16 bytes of alignment everywhere, which the allocator gives.
void* BulletAlloc(size_t size, int alignment)
{
    if (alignment > 16)
    {
        PX_REPORT(PxErrorCode::eINTERNAL_ERROR, "Bullet asked for an alignment above 16 bytes");
        return nullptr;
    }
    return PxAllocate(size, "Bullet", __FILE__, __LINE__);
}

void BulletFree(void* ptr) { PxDeallocate(ptr); }

// Bullet's friction and restitution per contact point from the two shapes'
// materials, combined as the materials ask (the larger mode wins).
PxReal Combine(PxReal a, PxReal b, PxCombineMode::Enum mode)
{
    // For 0.2 and 0.6 the results are 0.2 for minimum, 0.12 for multiply, 0.6 for maximum and 0.4
    // for the average, which any other mode falls back to.
    switch (mode)
    {
    case PxCombineMode::eMIN: return a < b ? a : b;
    case PxCombineMode::eMULTIPLY: return a * b;
    case PxCombineMode::eMAX: return a > b ? a : b;
    default: return 0.5f * (a + b);
    }
}

// Installed as Bullet's contact-added callback, which Bullet runs only when one of the two objects
// has the custom material callback flag. Bullet has filled in its own combined values by then, so
// each early return simply leaves those in place.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1)
{
    PxActorImpl* a0 = ActorOf(w0->getCollisionObject());
    PxActorImpl* a1 = ActorOf(w1->getCollisionObject());
    if (a0 == nullptr || a1 == nullptr)
        return true;
    PxShape* s0 = a0->ShapeAt(index0);
    PxShape* s1 = a1->ShapeAt(index1);
    if (s0 == nullptr || s1 == nullptr)
        return true;
    const PxMaterial* m0 = s0->m_Impl->material;
    const PxMaterial* m1 = s1->m_Impl->material;
    if (m0 == nullptr || m1 == nullptr)
        return true;
    // Modes are compared by enum value, so the order of PxCombineMode decides which material
    // prevails; reordering it would change contact behaviour. Friction and restitution choose
    // their modes independently.
    PxCombineMode::Enum friction = m0->m_FrictionCombine > m1->m_FrictionCombine ? m0->m_FrictionCombine : m1->m_FrictionCombine;
    PxCombineMode::Enum bounce = m0->m_RestitutionCombine > m1->m_RestitutionCombine ? m0->m_RestitutionCombine : m1->m_RestitutionCombine;
    // A Bullet contact point has a single sliding friction coefficient, so the dynamic one is used
    // and m_StaticFriction plays no part here.
    cp.m_combinedFriction = btScalar(Combine(m0->m_DynamicFriction, m1->m_DynamicFriction, friction));
    cp.m_combinedRestitution = btScalar(Combine(m0->m_Restitution, m1->m_Restitution, bounce));
    return true;
}
} // namespace

void PxReportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    // Without a foundation there is no callback to tell, and the report is dropped.
    if (s_Foundation != nullptr && s_Foundation->m_Error != nullptr)
        s_Foundation->m_Error->reportError(code, message, file, line);
}

void* PxAllocate(size_t size, const char* typeName, const char* file, int line)
{
    // Before creation and after release of the foundation, memory comes from the aligned global
    // operator new. PxDeallocate makes the same test when freeing, so a block must be freed in the
    // state it was allocated in, with or without a foundation.
    if (s_Foundation == nullptr)
        return ::operator new(size, std::align_val_t(16), std::nothrow);
    void* memory = s_Foundation->m_Allocator->allocate(size, typeName, file, line);
    if (memory == nullptr)
        s_Foundation->m_Error->reportError(PxErrorCode::eOUT_OF_MEMORY, "allocation failed", __FILE__, __LINE__);
    return memory;
}

void PxDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (s_Foundation == nullptr)
    {
        ::operator delete(ptr, std::align_val_t(16));
        return;
    }
    s_Foundation->m_Allocator->deallocate(ptr);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        // Errors in this function go straight to the caller's callback: PX_REPORT would drop them
        // while no foundation exists, or send them to the existing foundation's callback.
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, "Wrong version: foundation version does not match",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    if (s_FoundationFailsForTesting)
        return nullptr;
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "Foundation object exists already. Only one instance per process can be created.",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    // Taken directly from the given allocator, because PxAllocate would still use operator new at
    // this point while release() returns the block to the allocator.
    void* memory = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    PxFoundation* foundation = new (memory) PxFoundation();
    foundation->m_Allocator = &allocator;
    foundation->m_Error = &errorCallback;
    // Set before the Bullet hooks, so that the first allocation Bullet makes through them already
    // reaches the caller's allocator.
    s_Foundation = foundation;
    btAlignedAllocSetCustomAligned(&BulletAlloc, &BulletFree);
    gContactAddedCallback = &CombineMaterials;
    return foundation;
}

PxFoundation* PxGetFoundationOrNull() { return s_Foundation; }

void PxSetFoundationCreationFailsForTesting(bool fails) { s_FoundationFailsForTesting = fails; }

// Must come last: Bullet memory and layer objects still alive would afterwards be freed by a
// different function than the one that matches their allocation.
void PxFoundation::release()
{
    // Saved first because the members are gone once the destructor has run, yet the memory still
    // has to be returned.
    PxAllocatorCallback* allocator = m_Allocator;
    // Null puts Bullet's default allocation functions back.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    gContactAddedCallback = nullptr;
    s_Foundation = nullptr;
    this->~PxFoundation();
    allocator->deallocate(this);
}

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, PxProfileZoneManager*)
{
    if (version != PX_PHYSICS_VERSION)
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "Wrong version: physics version does not match");
        return nullptr;
    }
    if (!scale.isValid())
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxCreatePhysics: invalid tolerance scale");
        return nullptr;
    }
    PxPhysics* physics = PxNew<PxPhysics>("PxPhysics");
    if (physics == nullptr)
        return nullptr;
    physics->m_Foundation = &foundation;
    physics->m_Scale = scale;
    return physics;
}

void PxPhysics::release()
{
    // Living scenes are reported but don't stop the release, so callers have to release their
    // scenes first.
    if (m_SceneCount != 0)
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxPhysics::release: scenes are still alive");
    // Each material's release() takes it out of m_Materials through removeMaterial, which is what
    // ends this loop. Iterators over the vector would be invalidated by that.
    while (!m_Materials.empty())
        m_Materials.back()->release();
    PxDelete(this);
}

void PxRegisterArticulations(PxPhysics& physics) { physics.m_Articulations = true; }
void PxRegisterHeightFields(PxPhysics& physics) { physics.m_HeightFields = true; }
void PxRegisterCloth(PxPhysics& physics) { physics.m_Cloth = true; }
void PxRegisterParticles(PxPhysics& physics) { physics.m_Particles = true; }

// Only sets the flag, so repeated calls change nothing and the result is always true.
bool PxInitExtensions(PxPhysics&)
{
    s_ExtensionsInitialized = true;
    return true;
}
void PxCloseExtensions() { s_ExtensionsInitialized = false; }
bool PxExtensionsInitialized() { return s_ExtensionsInitialized; }

bool PxInitVehicleSDK(PxPhysics&)
{
    s_VehicleSDKInitialized = true;
    return true;
}
void PxCloseVehicleSDK() { s_VehicleSDKInitialized = false; }
bool PxVehicleSDKInitialized() { return s_VehicleSDKInitialized; }

PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
    {
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "Wrong version: cooking version does not match");
        return nullptr;
    }
    return PxNew<PxCooking>("PxCooking", params);
}

void PxCooking::release() { PxDelete(this); }

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    PxMaterial* material = PxNew<PxMaterial>("PxMaterial");
    if (material == nullptr)
        return nullptr;
    material->m_Physics = this;
    material->m_StaticFriction = staticFriction;
    material->m_DynamicFriction = dynamicFriction;
    material->m_Restitution = restitution;
    // Listing the material makes the physics object release it at the latest in its own release().
    m_Materials.push_back(material);
    return material;
}

// Copies a window of the list and returns how many entries were written. With 5 materials, a
// startIndex of 3 and room for 4, it writes 2; a startIndex past the end gives 0.
PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Materials.size() && written < bufferSize; ++i)
        buffer[written++] = m_Materials[i];
    return written;
}

// Unlinks without deleting, and does nothing for a material that isn't listed.
void PxPhysics::removeMaterial(PxMaterial* material)
{
    for (size_t i = 0; i < m_Materials.size(); ++i)
        if (m_Materials[i] == material)
        {
            m_Materials.erase(m_Materials.begin() + i);
            return;
        }
}

void PxMaterial::release()
{
    // Unlinked before deletion, so the list never holds a dead pointer. Shapes keep a raw material
    // pointer that isn't cleared here, so no shape may still use the material.
    if (m_Physics != nullptr)
        m_Physics->removeMaterial(this);
    PxDelete(this);
}

PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc&)
{
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxPhysics::createHeightField: height fields are not supported");
    return nullptr;
}

// One trigger in the pair is enough to make it a trigger pair. pairFlags is overwritten, not added
// to, and the filter data is ignored, so this shader never kills or suppresses a pair.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData, PxPairFlags& pairFlags,
                                              const void*, PxU32)
{
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags = PxPairFlag::eTRIGGER_DEFAULT;
    else
        pairFlags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}
} // namespace physx
