#pragma once
// The foundation: the kit version, the allocator and error callbacks every
// allocation and report goes through, the layer's own containers and the
// tolerances scale.
#include "platform/physx/PxMath.h"
#include <cstddef>
#include <vector>

namespace physx
{
// The one kit version the layer accepts.
enum { PX_PHYSICS_VERSION = 0x03030100 };

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // 16-byte aligned memory of `size` bytes.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
    };
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxFoundation
{
public:
    void release();
    PxAllocatorCallback& getAllocatorCallback() { return *m_Allocator; }
    PxErrorCallback& getErrorCallback() { return *m_Error; }

    PxAllocatorCallback* m_Allocator = nullptr;
    PxErrorCallback* m_Error = nullptr;
};

// Null for any version but PX_PHYSICS_VERSION, when a foundation exists
// already, or while creation is made to fail for testing. Every allocation of
// the layer and of Bullet goes through the allocator from here on.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The live foundation, or null.
PxFoundation* PxGetFoundationOrNull();
// Test switch: while set, PxCreateFoundation answers null.
void PxSetFoundationCreationFailsForTesting(bool fails);

// Memory of the layer's own containers, from the foundation's allocator.
void* PxAllocate(size_t size, const char* typeName, const char* file, int line);
void PxDeallocate(void* ptr);
template<class T>
struct PxStlAllocator
{
    typedef T value_type;
    PxStlAllocator() = default;
    template<class U>
    PxStlAllocator(const PxStlAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(PxAllocate(n * sizeof(T), "PxStlAllocator", __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) { PxDeallocate(p); }
    template<class U>
    bool operator==(const PxStlAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const PxStlAllocator<U>&) const { return false; }
};
template<class T>
using PxVector = std::vector<T, PxStlAllocator<T>>;

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};
} // namespace physx
