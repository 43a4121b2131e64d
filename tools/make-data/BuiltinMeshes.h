#pragma once
#include <cstdint>
#include <utility>
#include <vector>

class Mesh;

// The primitive meshes of the default resources with their local IDs
// ("Sphere.fbx" 10200 ... "pyramid.fbx" 10213), made for writing.
std::vector<std::pair<int64_t, Mesh*>> MakeBuiltinMeshes();
