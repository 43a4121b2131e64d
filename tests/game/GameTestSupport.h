#pragma once
// Helpers shared by the game's test folders: an orthographic camera, and the
// stored fields of a script component as its type tree lists them.
#include "render/camera/Camera.h"
#include "scene/GameObject.h"
#include "scripting/MonoBehaviour.h"
#include "scriptapi/camera/CameraBindings.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include <string>
#include <utility>
#include <vector>

namespace gametest
{
// An orthographic camera of the half height in a square view, centred on
// (cx, cy) and 10 units in front of the plane z = 0; tagged as the main
// camera when asked.
inline QuarnEngine::Camera* NewOrthographicCamera(const char* name, float cx, float cy, float halfHeight, bool main)
{
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::New(mrt::StringNew(name));
    QuarnEngine::Camera* camera = object->AddComponent<QuarnEngine::Camera>();
    if (main)
        static_cast<Quarn::GameObject*>(object->m_CachedPtr)->SetTag(5);
    object->get_transform()->set_position(QuarnEngine::Vector3(cx, cy, -10.0f));
    auto* engineCamera = static_cast<::Camera*>(camera->m_CachedPtr);
    engineCamera->SetOrthographic(true);
    engineCamera->SetOrthographicSize(halfHeight);
    engineCamera->SetAspect(1.0f);
    return camera;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// (name, type) of a script component's stored fields: those after m_Name.
inline Fields ScriptFields(MonoBehaviour& behaviour)
{
    TypeTree tree;
    GenerateTypeTreeForObject(behaviour, tree, 0);
    Fields fields;
    bool after = false;
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
    {
        if (after)
            fields.emplace_back(child.Name(), child.Type());
        after = after || std::string(child.Name()) == "m_Name";
    }
    return fields;
}
} // namespace gametest
