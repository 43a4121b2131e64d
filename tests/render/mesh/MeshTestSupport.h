#pragma once
// Meshes made in code, users that record the mesh messages, and a physics
// module stand-in that records what the meshes ask of it.
#include "tests/scene/SceneGraphTestSupport.h"
#include "physics/IPhysics.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/Mesh.h"
#include "core/utility/ModuleInterfaces.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The mesh's private state, for tests that set up or inspect what the
// public interface does not reach.
struct MeshTestAccess
{
    static dynamic_array<BoneInfluence>& Skin(Mesh& mesh) { return mesh.m_SharedData->m_Skin; }
    static void SetKeepIndices(Mesh& mesh, bool keep) { mesh.m_KeepIndices = keep; }
    static SharedMeshData* Shared(Mesh& mesh) { return mesh.m_SharedData; }
    static dynamic_array<SubMesh>& SubMeshes(Mesh& mesh) { return mesh.m_SubMeshes; }
    static dynamic_array<uint32_t>& BoneNameHashes(Mesh& mesh) { return mesh.m_BoneNameHashes; }
    static void SetRootBoneNameHash(Mesh& mesh, uint32_t hash) { mesh.m_RootBoneNameHash = hash; }
};

namespace meshtest
{
using scenetest::Events;

// Hands out fake kit objects and records every call in the event list.
class RecordingPhysics : public IPhysics
{
public:
    void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleFlags) override
    {
        (void)mesh;
        Events().push_back(std::string("bake ") + (convex ? "convex" : "triangle") + (transform.IsIdentity() ? " identity" : "") +
                           " " + std::to_string(scaleFlags));
        return convex ? static_cast<void*>(&m_Convex) : static_cast<void*>(&m_Triangle);
    }
    void* CreateMeshFromMemory(bool convex, const void* bytes, uint32_t size) override
    {
        (void)bytes;
        Events().push_back(std::string("baked ") + (convex ? "convex " : "triangle ") + std::to_string(size));
        return convex ? static_cast<void*>(&m_Convex) : static_cast<void*>(&m_Triangle);
    }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    void ReleaseKitObject(void* kitObject) override
    {
        Events().push_back(kitObject == &m_Convex ? "release convex" : "release triangle");
    }
    // Records the hand-over and keeps the arguments of the last one.
    void UpdateCloth(Cloth& cloth, void* vertices, void* normals, size_t stride, bool readBack) override
    {
        Events().push_back(std::string("cloth stride ") + std::to_string(stride) + (normals != nullptr ? " normals" : "") +
                           (readBack ? " read back" : ""));
        lastCloth = &cloth;
        lastVertices = vertices;
        lastNormals = normals;
        if (onUpdateCloth)
            onUpdateCloth(cloth, vertices, normals, stride);
    }
    Cloth* lastCloth = nullptr;
    void* lastVertices = nullptr;
    void* lastNormals = nullptr;
    std::function<void(Cloth&, void*, void*, size_t)> onUpdateCloth;

private:
    int m_Convex = 0;
    int m_Triangle = 0;
};

// A one-frame user that records the mesh's calls.
class RecordingIntermediate : public IntermediateRenderer
{
public:
    void Render(int, const ChannelAssigns&) override {}
    void OnMeshDeleted() override { Events().push_back("intermediate deleted"); }
    void OnMeshModified() override { Events().push_back("intermediate modified"); }
};

class MeshTest : public scenetest::SceneGraphTest
{
protected:
    void RegisterHandlers() override
    {
        RegisterMessageCallback(scenetest::kProbeClass, kDidModifyMesh, &Handler, 0);
        RegisterMessageCallback(scenetest::kProbeClass, kDidModifyBounds, &Handler, 0);
        RegisterMessageCallback(scenetest::kProbeClass, kDidDeleteMesh, &Handler, 0);
    }
    // Records the message, then runs the test's hook with the receiver.
    static void Handler(Object* receiver, int messageIndex, MessageData& data)
    {
        scenetest::RecordingHandler(receiver, messageIndex, data);
        if (OnMessage())
            OnMessage()(static_cast<scenetest::ProbeComponent*>(receiver));
    }
    static std::function<void(scenetest::ProbeComponent*)>& OnMessage()
    {
        static std::function<void(scenetest::ProbeComponent*)> hook;
        return hook;
    }
    void TearDown() override
    {
        OnMessage() = nullptr;
        SetIPhysics(nullptr);
        SceneGraphTest::TearDown();
    }

    // A mesh made by code (with its mesh ID), destroyed by TearDown.
    Mesh* MakeMesh()
    {
        Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
        Track(mesh);
        return mesh;
    }
    // A mesh with the positions and, when given, one triangle sub-mesh.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles = {})
    {
        Mesh* mesh = MakeMesh();
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        if (!triangles.empty())
            mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0);
        return mesh;
    }
    static std::vector<Vector3f> Line(int count)
    {
        std::vector<Vector3f> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(Vector3f(float(i), 0, 0));
        return positions;
    }
    // A probe posing as a mesh filter, linked as a user of the mesh.
    scenetest::ProbeComponent* AddUser(Mesh& mesh, const std::string& tag)
    {
        scenetest::ProbeComponent* probe = MakeProbe(tag);
        m_Nodes.emplace_back(new ListNode<Object>(probe));
        mesh.AddObjectUser(*m_Nodes.back());
        return probe;
    }
    ListNode<Object>& NodeOf(int index) { return *m_Nodes[index]; }
    // A mesh of n vertices with positions, normals, a color, the given
    // texture coordinate sets and a triangle list.
    Mesh* MakeFullMesh(uint32_t n, const ChannelFormat& colorFormat)
    {
        Mesh* mesh = MakeMesh();
        ChannelFormat formats[kShaderChannelCount];
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        formats[kShaderChannelColor] = colorFormat;
        formats[kShaderChannelTexCoord1].dimension = 3;
        const uint32_t channels = 0xFF & ~(1u << kShaderChannelTexCoord2 | 1u << kShaderChannelTexCoord3);
        mesh->ResizeVerticesWithFormats(n, channels, channels, formats);
        VertexData& data = MeshTestAccess::Shared(*mesh)->m_VertexData;
        std::vector<float> values;
        auto fill = [&](int channel, int dimension, float scale) {
            values.assign(size_t(n) * dimension, 0.0f);
            for (uint32_t v = 0; v < n; ++v)
                for (int c = 0; c < dimension; ++c)
                    values[v * dimension + c] = scale * std::sin(float(v * 7 + c * 3 + channel));
            WriteChannelFromFloats(data, channel, values.data(), dimension);
        };
        fill(kShaderChannelVertex, 3, 5.0f);
        fill(kShaderChannelTexCoord0, 2, 1.0f);
        fill(kShaderChannelTexCoord1, 3, 3.0f);
        // Unit normals and tangents with w of either sign (z is rebuilt from
        // quantised x and y, so it is looser near the equator).
        std::vector<float> normals(size_t(n) * 3);
        std::vector<float> tangents(size_t(n) * 4);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float a = float(v) * 0.7f;
            const float b = float(v) * 1.3f;
            const float dir[3] = {std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)};
            for (int c = 0; c < 3; ++c)
                normals[v * 3 + c] = tangents[v * 4 + c] = dir[c];
            tangents[v * 4 + 3] = v % 2 == 0 ? 1.0f : -1.0f;
        }
        WriteChannelFromFloats(data, kShaderChannelNormal, normals.data(), 3);
        WriteChannelFromFloats(data, kShaderChannelTangent, tangents.data(), 4);
        values.assign(size_t(n) * 4, 0.0f);
        for (uint32_t v = 0; v < n * 4; ++v)
            values[v] = float(v % 5) / 4.0f;
        WriteChannelFromFloats(data, kShaderChannelColor, values.data(), 4);
        std::vector<uint32_t> triangles;
        for (uint32_t v = 0; v + 2 < n; ++v)
            triangles.insert(triangles.end(), {v, v + 1, v + 2});
        mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0);
        return mesh;
    }

    static std::vector<float> Channel(const Mesh& mesh, int channel, int dimension)
    {
        std::vector<float> out(size_t(mesh.GetVertexCount()) * dimension);
        ReadChannelAsFloats(mesh.GetVertexData(), channel, out.data(), dimension);
        return out;
    }

    std::vector<std::unique_ptr<ListNode<Object>>> m_Nodes;
};

inline std::vector<uint16_t> IndicesOf(const Mesh& mesh, int subMesh)
{
    const uint16_t* indices = mesh.GetSubMeshIndices16(subMesh);
    if (indices == nullptr)
        return {};
    return std::vector<uint16_t>(indices, indices + mesh.GetSubMeshRecord(subMesh).indexCount);
}
} // namespace meshtest
