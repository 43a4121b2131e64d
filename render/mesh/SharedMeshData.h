#pragma once
#include "core/utility/ThreadSharedObject.h"

// The reference-counted vertex data of a mesh, shared with the render side.
// Allocated under the vertex-data label. (The vertex data itself comes with
// the mesh code.)
class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData() : ThreadSharedObject(kMemVertexData) {}
};
