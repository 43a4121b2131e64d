#pragma once
#include "render/mesh/PackedBitVector.h"
#include <cstdint>

class Mesh;

// Bit counts of one compression level.
struct MeshCompressionSettings
{
    int32_t vertexBits;
    int32_t normalBits;  // normals and tangents
    int32_t uvBits;
    int32_t colorBits;
};

// Indexed by the mesh's compression level; level 0 (no compression) holds -1
// everywhere and is never used for encoding.
extern const MeshCompressionSettings kMeshCompressionBits[4];
// The settings of a level 1-3; level 0's row for anything else.
MeshCompressionSettings GetMeshCompressionSettings(int level);

// A mesh's vertices, indices and skin quantised into packed bit vectors.
class CompressedMesh
{
public:
    // Every count, range, start, bit size and m_UVInfo zero, no bytes.
    CompressedMesh();

    PackedBitVectorFloat m_Vertices;     // x, y, z per vertex
    PackedBitVectorFloat m_UV;           // every present set, each for all vertices
    PackedBitVectorFloat m_Normals;      // x, y per vertex
    PackedBitVectorFloat m_Tangents;     // x, y per vertex
    PackedBitVectorInt m_Weights;        // skin weights in 31sts
    PackedBitVectorInt m_NormalSigns;    // normal z above 0
    PackedBitVectorInt m_TangentSigns;   // tangent z above 0, tangent w above 0
    PackedBitVectorFloat m_FloatColors;  // r, g, b, a per vertex
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;      // the 16-bit indices of all sub-meshes
    uint32_t m_UVInfo = 0;               // 4 bits per set: present (4) | dimension - 1

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    // Encodes the mesh's vertices, indices and skin with the level's bits.
    void Compress(const Mesh& mesh, const MeshCompressionSettings& settings);
    // Decodes into the mesh: vertex data, index buffer and skin. A compressed
    // mesh that is not consistent is reported ("Corrupt compressed mesh") and
    // the mesh is left as it was; answers whether it decoded.
    bool Decompress(Mesh& mesh) const;
    // The vector counts agree with one another and with their byte arrays,
    // and "m_UV" holds what its texture coordinate sets need.
    bool IsConsistent() const;
    void Clear();

private:
    // The texture coordinate sets that decoding creates: mask of sets 0-3 and
    // their dimensions.
    uint32_t DecodedUVSets(int dimensions[4]) const;
};
