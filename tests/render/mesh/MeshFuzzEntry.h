#pragma once
#include <cstddef>
#include <cstdint>

class Mesh;

class TypeTree;

// Reads stored mesh bytes into the mesh: byte-swapped when swapped is set,
// through the type-tree matched reader when typeTree is set (with the stored
// tree given, else the tree of the class itself), else through the streamed
// reader; with extraFlags among the transfer flags.
void ReadMeshImage(Mesh& mesh, const uint8_t* data, size_t size, bool swapped, bool typeTree, uint32_t extraFlags = 0,
                   const TypeTree* storedTree = nullptr);

// One fuzz input: a selector byte, then the stored bytes of a Mesh. Selector
// bit 0 reads them byte-swapped, bit 1 through the type-tree matched reader.
// The read mesh then loads onto a recording device (Mesh::AfterLoad), and
// its sub-meshes, indices and channels are walked. Answers 0.
int MeshFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, logging silenced, the classes.
void MeshFuzzInitialize();
