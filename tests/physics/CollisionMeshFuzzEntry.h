#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One fuzz input: a selector byte, then cooked collision-mesh bytes. Selector
// bit 0 asks for a convex mesh, else a triangle mesh; bit 1 stores the bytes
// as the baked collision mesh of a small stored mesh and reads that mesh
// (Mesh::LoadBakedCollisionMeshes), else hands them to the physics module's
// CreateMeshFromMemory. A mesh that was made is raycast and released.
// Answers 0.
int CollisionMeshFuzzOne(const uint8_t* data, size_t size);
// Process set-up: memory, logging silenced, the classes, the physics kit and
// the physics module.
void CollisionMeshFuzzInitialize();
// The stored bytes of a small readable mesh whose baked collision arrays
// hold the given bytes.
std::string StoredMeshWithBakedBytes(const std::string& convex, const std::string& triangles);
