/*
 * Feeds arbitrary bytes to the reader of cooked collision meshes and casts rays at whatever mesh
 * comes out. An input goes either straight to the physics module or into the image of a small
 * stored mesh that is then read back, and both ways end in the same probe.
 * CollisionMeshFuzzInitialize has to run first, or a test fixture has to install a physics module,
 * because without one each input is ignored.
 */
#include "CollisionMeshFuzzEntry.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "render/mesh/Mesh.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/StreamReadVisitor.h"
#include "tests/support/FuzzProcess.h"
#include <cstring>

namespace
{
// Created once and kept, so repeated initialisation installs the same module again.
PhysicsModule* s_Module = nullptr;

// Writes a 4-byte count, the bytes, then zeros up to a multiple of four of the whole image. Five
// bytes on an aligned image take 4 + 5 + 3 = 12; an empty array is just its count.
void AppendArray(std::string& image, const std::string& bytes)
{
    const uint32_t size = uint32_t(bytes.size());
    image.append(reinterpret_cast<const char*>(&size), 4);
    image += bytes;
    while (image.size() % 4 != 0)
        image.push_back('\0');
}

// Rays through the kit mesh's bounds along each axis, against the mesh alone.
void ProbeKitMesh(bool convex, void* kitObject)
{
    physx::PxRaycastHit hit;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each ray starts at -100 on one axis and is 200 long, so it spans -100 to 100 through the
        // origin.
        physx::PxVec3 origin(0, 0, 0), direction(0, 0, 0);
        (&origin.x)[axis] = -100.0f;
        (&direction.x)[axis] = 1.0f;
        // The pointer goes back through PxBase before it is narrowed to the mesh type.
        physx::PxBase* base = static_cast<physx::PxBase*>(kitObject);
        if (convex)
            physx::PxGeometryQuery::raycast(origin, direction, physx::PxConvexMeshGeometry(static_cast<physx::PxConvexMesh*>(base)),
                                            physx::PxTransform(), 200.0f, physx::PxHitFlag::eDEFAULT, 1, &hit);
        else
            physx::PxGeometryQuery::raycast(origin, direction,
                                            physx::PxTriangleMeshGeometry(static_cast<physx::PxTriangleMesh*>(base)),
                                            physx::PxTransform(), 200.0f, physx::PxHitFlag::eDEFAULT, 1, &hit);
    }
}
} // namespace

std::string StoredMeshWithBakedBytes(const std::string& convex, const std::string& triangles)
{
    Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetVertices(positions, 3);
    mesh->SetTriangles(indices, 3, 0);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*mesh, image, 0);
    DestroySingleObject(mesh);
    // The written mesh ends with its two empty baked arrays.
    std::string bytes(image.begin(), image.end() - 8);
    // The order is fixed by the stored form: convex bytes first, triangle bytes second.
    AppendArray(bytes, convex);
    AppendArray(bytes, triangles);
    return bytes;
}

void CollisionMeshFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    if (GetDynamicsSDK() == nullptr)
        PhysicsManager::InitializePhysics();
    if (s_Module == nullptr)
        s_Module = QuarnNew<PhysicsModule>(kMemPhysics);
    SetIPhysics(s_Module);
}

int CollisionMeshFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool convex = (data[0] & 1) != 0;
    const std::string cooked(reinterpret_cast<const char*>(data + 1), size - 1);
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return 0;
    if ((data[0] & 2) == 0)
    {
        if (void* kitObject = physics->CreateMeshFromMemory(convex, cooked.data(), uint32_t(cooked.size())))
        {
            ProbeKitMesh(convex, kitObject);
            physics->ReleaseKitObject(kitObject);
        }
        return 0;
    }
    const std::string image = StoredMeshWithBakedBytes(convex ? cooked : std::string(), convex ? std::string() : cooked);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(reinterpret_cast<const uint8_t*>(image.data()), reinterpret_cast<const uint8_t*>(image.data()) + image.size());
    Object* object = ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    // The inner scope ends the reader's life before the collision data is used.
    Mesh* mesh = static_cast<Mesh*>(object);
    {
        MemoryCacheReader source(stored);
        StreamReadVisitor transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        mesh->VirtualTransferRead(transfer);
        transfer.GetCachedReader().End();
    }
    MeshCollisionData& collision = mesh->GetCollisionData();
    if (void* kitObject = convex ? collision.GetConvexMesh() : collision.GetTriangleMesh())
        ProbeKitMesh(convex, kitObject);
    // No separate release here: the mesh gives back its kit meshes itself.
    DestroySingleObject(mesh);
    return 0;
}
