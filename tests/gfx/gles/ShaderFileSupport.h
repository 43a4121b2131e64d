#pragma once
#include "files/BuiltinResources.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Shader.h"
#include "scene/Object.h"
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The text of a default shader from the data builder's shader folder.
inline std::string ReadShaderFile(const char* name)
{
    std::ifstream file(std::string(QUARN_SHADER_FOLDER) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The registered property name.
inline FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Destroys a test's objects (newest first), then the loaded shaders and the
// vertex declarations, which belong to the device: before the device goes.
inline void DestroyShaderTestObjects(std::vector<Object*>& objects)
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroySingleObject(*it);
    objects.clear();
    GetBuiltinResourceTable().UnloadAllResources();
    // The table goes back to its state before any registration, so that a
    // later test does not look up resources of this one.
    GetBuiltinResourceTable() = BuiltinResourceTable();
    CleanupShaders();
    Shader::ClearPendingShaderQueues();
    DestroyMeshVertexFormatManager();
}
