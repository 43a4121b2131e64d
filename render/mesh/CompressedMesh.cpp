/*
 * Quantises a mesh's vertex channels, 16-bit indices and skin into bit vectors, and rebuilds a
 * mesh from them. Compress empties the vectors, then gathers each channel as floats and packs it;
 * a channel the mesh lacks leaves its vector empty, and decoding takes an empty vector to mean
 * that the channel is absent. Decompress checks the counts before it touches the mesh, restores
 * indices and skin, sizes the vertex data and writes the channels last. Both directions rely on
 * the same order of texture coordinate sets, sign bits and skin codes, so a change to one needs
 * the same change in the other.
 */
#include "render/mesh/CompressedMesh.h"
#include "render/mesh/Mesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>

const MeshCompressionSettings kMeshCompressionBits[4] = {
    {-1, -1, -1, -1},
    {20, 8, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

MeshCompressionSettings GetMeshCompressionSettings(int level)
{
    return kMeshCompressionBits[level >= 1 && level <= 3 ? level : 0];
}

namespace
{
// A decoded mesh has at most as many vertices as 16-bit indices can reach,
// and at most this many indices (a larger count would only ever come from
// damaged data: a 0-bit vector of equal items can claim any count).
const uint64_t kMaxDecodedIndices = uint64_t(1) << 24;

// The decoder ends a vertex when its codes reach this total or after three codes, so no influence
// count is stored per vertex.
const int kSkinCodeTotal = 31;

// Appends one to three weight codes and one bone index per influence. Weights 0.5, 0.5 give codes
// 15 and 15; the missing 1 goes to the last code, so 15, 16 is stored with two bones. Weights 0.4,
// 0.3, 0.2, 0.1 give 12, 9, 6 with four bones, and the decoder derives the fourth weight as 31 -
// 27 = 4.
void AppendSkin(const BoneInfluence& influence, dynamic_array<uint32_t>& weights, dynamic_array<uint32_t>& bones)
{
    // The highest slot in use decides how many are written. A zero weight below it still gets a
    // code and a bone, so that later influences keep their slots. With all weights zero, slot 0 is
    // written and ends up with the full 31.
    int last = 0;
    for (int j = 1; j < 4; ++j)
        if (influence.weight[j] != 0.0f)
            last = j;
    int sum = 0;
    bool complete = false;
    for (int j = 0; j <= last && j <= 2; ++j)
    {
        // Rounding down keeps the codes of weights that add up to 1 from exceeding the total; what
        // is lost is given back after the loop.
        const int code = int(std::floor(std::clamp(influence.weight[j], 0.0f, 1.0f) * float(kSkinCodeTotal)));
        weights.push_back(uint32_t(code));
        bones.push_back(uint32_t(influence.boneIndex[j]));
        sum += code;
        // Reaching the total ends the vertex here because DecodeSkin stops at the same point;
        // further codes would be read as the next vertex.
        if (sum > kSkinCodeTotal - 1)
        {
            complete = true;
            break;
        }
    }
    if (complete)
        return;
    // The fourth influence stores its bone alone, since its weight is what the three codes leave
    // over. With fewer influences the last code takes the remainder, which brings the sum to
    // exactly 31.
    if (last == 3)
        bones.push_back(uint32_t(influence.boneIndex[3]));
    else
        weights.back() += uint32_t(kSkinCodeTotal - sum);
}

// Walks both integer streams; vertices the streams do not reach keep zeros.
void DecodeSkin(const PackedBitVectorInt& weights, const PackedBitVectorInt& bones, BoneInfluence* skin, uint32_t count)
{
    const uint32_t weightItems = weights.ReadableItems();
    const uint32_t boneItems = bones.ReadableItems();
    uint32_t w = 0;
    uint32_t b = 0;
    for (uint32_t v = 0; v < count && w < weightItems; ++v)
    {
        BoneInfluence influence = {};
        uint32_t sum = 0;
        int j = 0;
        // Both streams are checked before each read, so data that ends early leaves the remaining
        // influences of the vertex at zero.
        for (; j < 3 && w < weightItems && b < boneItems; ++j)
        {
            const uint32_t code = weights.GetItem(w++);
            influence.weight[j] = float(code) / float(kSkinCodeTotal);
            influence.boneIndex[j] = int32_t(bones.GetItem(b++));
            sum += code;
            if (sum >= uint32_t(kSkinCodeTotal))
                break;
        }
        // The break above leaves j below 3, even when the third code completes the total. Here j
        // is 3 only if three codes fell short of 31, the one case in which AppendSkin wrote a
        // fourth bone without a code.
        if (j == 3 && sum < uint32_t(kSkinCodeTotal) && b < boneItems)
        {
            influence.weight[3] = float(kSkinCodeTotal - int(sum)) / float(kSkinCodeTotal);
            influence.boneIndex[3] = int32_t(bones.GetItem(b++));
        }
        skin[v] = influence;
    }
}

bool HasItems(const PackedBitVectorFloat& v) { return v.m_NumItems != 0; }
} // namespace

CompressedMesh::CompressedMesh() = default;

void CompressedMesh::Clear()
{
    m_Vertices.Clear();
    m_UV.Clear();
    m_Normals.Clear();
    m_Tangents.Clear();
    m_Weights.Clear();
    m_NormalSigns.Clear();
    m_TangentSigns.Clear();
    m_FloatColors.Clear();
    m_BoneIndices.Clear();
    m_Triangles.Clear();
    m_UVInfo = 0;
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionSettings& settings)
{
    // Without this, a channel that the new mesh lacks would keep the items of an earlier one, and
    // m_UVInfo, which is only ORed into below, would keep its old bits.
    Clear();
    const VertexData& vertexData = mesh.GetVertexData();
    const uint32_t n = vertexData.GetVertexCount();
    dynamic_array<float> floats(kMemTempAlloc);

    if (vertexData.HasChannel(kShaderChannelVertex))
    {
        floats.resize_uninitialized(size_t(n) * 3);
        ReadChannelAsFloats(vertexData, kShaderChannelVertex, floats.data(), 3);
        m_Vertices.PackFloats(floats.data(), 3, 12, int(n), settings.vertexBits, false);
    }

    const dynamic_array<uint8_t, 16>& indexBytes = mesh.GetSharedMeshData().m_IndexBuffer;
    dynamic_array<uint16_t> indices(indexBytes.size() / 2, kMemTempAlloc);
    if (!indices.empty())
        std::memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
    m_Triangles.PackInts(indices.data(), int(indices.size()));

    // The sets are appended behind one another from floats.size() on, so the positions left in the
    // buffer have to go first.
    floats.clear();
    for (int set = 0; set < 4; ++set)
    {
        const int channel = kShaderChannelTexCoord0 + set;
        if (!vertexData.HasChannel(channel))
            continue;
        const int dimension = vertexData.GetChannel(channel).dimension;
        // Two-dimensional set 0 gives 4 | 1 = 5 and three-dimensional set 1 gives 4 | 2 = 6,
        // shifted by 4 bits: together 0x65.
        m_UVInfo |= uint32_t(4 | (dimension - 1)) << (4 * set);
        const size_t start = floats.size();
        floats.resize_uninitialized(start + size_t(n) * dimension);
        ReadChannelAsFloats(vertexData, channel, floats.data() + start, dimension);
    }
    // The sets go in as one run of single floats, so they share one start and range; a set with
    // large values coarsens the steps of the others.
    if (!floats.empty())
        m_UV.PackFloats(floats.data(), 1, 4, int(floats.size()), settings.uvBits, true);

    // Normals and tangents keep x and y; z is rebuilt from the unit length
    // and its sign.
    const int directions[2] = {kShaderChannelNormal, kShaderChannelTangent};
    for (int channel : directions)
    {
        if (!vertexData.HasChannel(channel))
            continue;
        const int dimension = channel == kShaderChannelTangent ? 4 : 3;
        floats.resize_uninitialized(size_t(n) * dimension);
        ReadChannelAsFloats(vertexData, channel, floats.data(), dimension);
        PackedBitVectorFloat& xy = channel == kShaderChannelTangent ? m_Tangents : m_Normals;
        // Two floats are taken per vertex while the stride covers the whole vector, which skips z
        // and, for tangents, w. Length is not stored: a normal (0, 0, 2) comes back with length 1.
        xy.PackFloats(floats.data(), 2, dimension * 4, int(n), settings.normalBits, false);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
        {
            // A z of exactly 0 is stored as 0, the same as a negative one.
            signs.push_back(floats[size_t(v) * dimension + 2] > 0.0f ? 1 : 0);
            // Tangent signs are interleaved: vertex v has z at item 2v and w at 2v + 1.
            if (channel == kShaderChannelTangent)
                signs.push_back(floats[size_t(v) * dimension + 3] > 0.0f ? 1 : 0);
        }
        (channel == kShaderChannelTangent ? m_TangentSigns : m_NormalSigns).PackInts(signs.data(), int(signs.size()));
    }

    if (vertexData.HasChannel(kShaderChannelColor))
    {
        floats.resize_uninitialized(size_t(n) * 4);
        ReadChannelAsFloats(vertexData, kShaderChannelColor, floats.data(), 4);
        m_FloatColors.PackFloats(floats.data(), 4, 16, int(n), settings.colorBits, false);
    }

    const dynamic_array<BoneInfluence>& skin = mesh.GetSharedMeshData().m_Skin;
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (const BoneInfluence& influence : skin)
            AppendSkin(influence, weights, bones);
        m_Weights.PackInts(weights.data(), int(weights.size()));
        m_BoneIndices.PackInts(bones.data(), int(bones.size()));
    }
}

uint32_t CompressedMesh::DecodedUVSets(int dimensions[4]) const
{
    uint32_t sets = 0;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    // With 0x65, set 0 has dimension 2, set 1 has dimension 3 and the mask is 3. Dimensions are
    // filled in for absent sets too, so callers must go by the mask.
    if (m_UVInfo != 0)
    {
        for (int set = 0; set < 4; ++set)
        {
            const uint32_t group = (m_UVInfo >> (4 * set)) & 0xF;
            dimensions[set] = int(group & 3) + 1;
            if ((group & 4) != 0)
                sets |= 1u << set;
        }
        return sets;
    }
    // Without set information the item count decides, and sets are two-dimensional. For 100
    // vertices, 400 items mean sets 0 and 1, while any other count above 0 means set 0 alone.
    // Compress sets m_UVInfo whenever it packs a set, so its own output does not take this path.
    dimensions[0] = dimensions[1] = dimensions[2] = dimensions[3] = 2;
    if (HasItems(m_UV))
        sets |= 1;
    if (HasItems(m_UV) && uint64_t(m_UV.m_NumItems) == uint64_t(n) * 4)
        sets |= 2;
    return sets;
}

// Counts are compared in 64 bits so that products such as 4 * n cannot wrap around. The skin
// streams are not compared with the vertex count, because a vertex takes a varying number of
// items; DecodeSkin limits its own reads instead.
bool CompressedMesh::IsConsistent() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t n = m_Vertices.m_NumItems / 3;
    if (n > kMeshMaxVertices || m_Triangles.m_NumItems > kMaxDecodedIndices)
        return false;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    if (!m_Vertices.IsConsistent() || !m_UV.IsConsistent() || !m_Normals.IsConsistent() || !m_Tangents.IsConsistent() ||
        !m_Weights.IsConsistent() || !m_NormalSigns.IsConsistent() || !m_TangentSigns.IsConsistent() ||
        !m_FloatColors.IsConsistent() || !m_BoneIndices.IsConsistent() || !m_Triangles.IsConsistent())
        return false;
    int dimensions[4];
    const uint32_t sets = DecodedUVSets(dimensions);
    // Sets of dimension 2 and 3 on 100 vertices need 500 items. Surplus items are accepted, since
    // decoding reads just what the sets call for.
    uint64_t needed = 0;
    for (int set = 0; set < 4; ++set)
        if ((sets >> set & 1) != 0)
            needed += n * uint64_t(dimensions[set]);
    return m_UV.m_NumItems >= needed;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    // This has to come first: the allocations and unpacking below take their sizes from the
    // vectors' counts.
    if (!IsConsistent())
    {
        mesh.ReportMeshError("Corrupt compressed mesh");
        return false;
    }
    const uint32_t n = m_Vertices.m_NumItems / 3;
    mesh.UnshareMeshData();
    // Bound after UnshareMeshData, so that it refers to the object m_SharedData points to once
    // that call is done.
    SharedMeshData& shared = *mesh.m_SharedData;

    // Indices.
    dynamic_array<uint16_t> indices(m_Triangles.m_NumItems, kMemTempAlloc);
    m_Triangles.UnpackInts(indices.data());
    shared.m_IndexBuffer.clear();
    shared.m_IndexBuffer.resize_uninitialized(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(shared.m_IndexBuffer.data(), indices.data(), indices.size() * 2);

    // Skin first, so that the vertex layout takes the skinned stream
    // arrangement.
    shared.m_Skin.clear();
    if (m_Weights.m_NumItems != 0)
    {
        BoneInfluence none = {};
        // Each vertex gets a zeroed entry before decoding, because DecodeSkin leaves the rest
        // untouched when the streams run out.
        shared.m_Skin.resize_initialized(n, none);
        DecodeSkin(m_Weights, m_BoneIndices, shared.m_Skin.data(), n);
    }
    mesh.ClearSkinCache();

    // Channels and formats.
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    uint32_t channels = 0;
    if (HasItems(m_Vertices))
        channels |= 1u << kShaderChannelVertex;
    if (HasItems(m_Normals))
        channels |= 1u << kShaderChannelNormal;
    int dimensions[4];
    const uint32_t sets = DecodedUVSets(dimensions);
    for (int set = 0; set < 4; ++set)
        if ((sets >> set & 1) != 0)
        {
            channels |= 1u << (kShaderChannelTexCoord0 + set);
            formats[kShaderChannelTexCoord0 + set].dimension = uint8_t(dimensions[set]);
        }
    if (HasItems(m_Tangents))
        channels |= 1u << kShaderChannelTangent;
    if (HasItems(m_FloatColors))
    {
        channels |= 1u << kShaderChannelColor;
        // Start plus range is the largest colour value. Colours within 0 to 1 take the colour
        // format; a start of 0 with a range of 2.5 needs floats to keep values above 1.
        const bool bytes = m_FloatColors.m_Start >= 0.0f && m_FloatColors.m_Start + m_FloatColors.m_Range <= 1.0f;
        formats[kShaderChannelColor] = bytes ? ChannelFormat{kChannelFormatColor, 4} : ChannelFormat{kChannelFormatFloat, 4};
    }
    mesh.ResizeVerticesWithFormats(n, channels, channels, formats);
    VertexData& vertexData = shared.m_VertexData;
    // The writes below count on room for n vertices. If resizing gave another number, they are
    // skipped and the answer is still true.
    if (vertexData.GetVertexCount() != n)
        return true;

    dynamic_array<float> floats(kMemTempAlloc);
    if ((channels >> kShaderChannelVertex & 1) != 0)
    {
        floats.resize_initialized(size_t(n) * 3, 0.0f);
        m_Vertices.UnpackFloats(floats.data(), 3, 12, 0, int(n));
        WriteChannelFromFloats(vertexData, kShaderChannelVertex, floats.data(), 3);
    }
    // Advances only past sets that are present, matching the order in which they were packed. With
    // 100 vertices and a two-dimensional set 0, the next set starts at item 200.
    uint32_t uvItem = 0;
    for (int set = 0; set < 4; ++set)
    {
        if ((sets >> set & 1) == 0)
            continue;
        const int dimension = dimensions[set];
        floats.resize_initialized(size_t(n) * dimension, 0.0f);
        m_UV.UnpackFloats(floats.data(), dimension, dimension * 4, int(uvItem), int(n));
        WriteChannelFromFloats(vertexData, kShaderChannelTexCoord0 + set, floats.data(), dimension);
        uvItem += n * uint32_t(dimension);
    }
    const int directions[2] = {kShaderChannelNormal, kShaderChannelTangent};
    for (int channel : directions)
    {
        if ((channels >> channel & 1) == 0)
            continue;
        const bool tangent = channel == kShaderChannelTangent;
        const PackedBitVectorFloat& xy = tangent ? m_Tangents : m_Normals;
        const PackedBitVectorInt& signs = tangent ? m_TangentSigns : m_NormalSigns;
        const int dimension = tangent ? 4 : 3;
        floats.resize_initialized(size_t(n) * dimension, 0.0f);
        xy.UnpackFloats(floats.data(), 2, dimension * 4, 0, int(n));
        const uint32_t signItems = signs.ReadableItems();
        for (uint32_t v = 0; v < n; ++v)
        {
            float* d = floats.data() + size_t(v) * dimension;
            const uint32_t signIndex = tangent ? v * 2 : v;
            // This is z squared for a unit vector: x = 0.6 and y = 0 leave 0.64, so z is 0.8 or,
            // with a sign bit of 0, -0.8.
            const float rest = 1.0f - d[0] * d[0] - d[1] * d[1];
            if (rest >= 0.0f)
            {
                d[2] = std::sqrt(rest);
                if (signIndex >= signItems || signs.GetItem(signIndex) == 0)
                    d[2] = -d[2];
            }
            else
            {
                // Quantising can push x and y slightly outside the unit circle, where no z exists.
                // The pair is scaled back onto it: 0.8 and 0.61 have length of about 1.006 and
                // become about 0.795 and 0.606. The length is above 1 here, so the division cannot
                // be by zero.
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
                d[0] /= length;
                d[1] /= length;
                d[2] = 0.0f;
            }
            // The handedness in w is restored as 1 or -1 and nothing between; a sign that cannot
            // be read counts as -1.
            if (tangent)
                d[3] = signIndex + 1 < signItems && signs.GetItem(signIndex + 1) != 0 ? 1.0f : -1.0f;
        }
        WriteChannelFromFloats(vertexData, channel, floats.data(), dimension);
    }
    if ((channels >> kShaderChannelColor & 1) != 0)
    {
        floats.resize_initialized(size_t(n) * 4, 0.0f);
        m_FloatColors.UnpackFloats(floats.data(), 4, 16, 0, int(n));
        WriteChannelFromFloats(vertexData, kShaderChannelColor, floats.data(), 4);
    }
    return true;
}
