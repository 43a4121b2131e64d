#pragma once
// The small lit scene the light-drawing tests of the OpenGL ES device share:
// a camera 2.5 units in front of the origin that clears to dark grey, and a
// 0.8-wide quad facing it whose triangles are wound both ways.
#include "render/camera/Camera.h"
#include "render/mesh/Mesh.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include <gtest/gtest.h>
#include <vector>

// The camera on the rendering path; its game object joins the list.
inline Camera& MakeLitSceneCamera(std::vector<Quarn::GameObject*>& gameObjects, int path)
{
    Quarn::GameObject& gameObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    gameObjects.push_back(&gameObject);
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -2.5f));
    Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    camera.SetFov(60.0f);
    camera.SetRenderingPath(path);
    return camera;
}

// Fills the mesh with the quad.
inline void FillLitSceneQuad(Mesh& mesh)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), none(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    const float corners[4][2] = {{-0.4f, -0.4f}, {0.4f, -0.4f}, {-0.4f, 0.4f}, {0.4f, 0.4f}};
    for (const auto& corner : corners)
    {
        positions.push_back(Vector3f(corner[0], corner[1], 0));
        normals.push_back(Vector3f(0, 0, -1));
        uv.push_back(Vector2f(corner[0] + 0.5f, corner[1] + 0.5f));
    }
    mesh.SetVertexArrays(positions, uv, none, tangents, normals, colors);
    const uint32_t triangles[12] = {0, 2, 1, 2, 3, 1, 0, 1, 2, 2, 1, 3};
    EXPECT_TRUE(mesh.SetTriangles(triangles, 12, 0));
    // The renderers' world bounds (culling, shadow receivers and casters)
    // come from the mesh's.
    mesh.RecalculateBounds();
}
