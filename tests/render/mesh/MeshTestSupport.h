#pragma once
// Meshes made in code, users that record the mesh messages, and a physics
// module stand-in that records what the meshes ask of it.
#include "tests/scene/SceneGraphTestSupport.h"
#include "physics/IPhysics.h"
#include "render/mesh/Mesh.h"
#include "core/utility/ModuleInterfaces.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    void ReleaseKitObject(void* kitObject) override
    {
        Events().push_back(kitObject == &m_Convex ? "release convex" : "release triangle");
    }

private:
    int m_Convex = 0;
    int m_Triangle = 0;
};

// A one-frame user that records the mesh's calls.
class RecordingIntermediate : public IntermediateRenderer
{
public:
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
