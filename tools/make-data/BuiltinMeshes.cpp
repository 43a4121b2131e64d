// The primitive meshes of the default resources, built in code: unit shapes
// centred on the origin, readable, with positions, normals and texture
// coordinates and one triangle sub-mesh each.
#include "BuiltinMeshes.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "render/mesh/Mesh.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace
{
const float kPi = 3.14159265358979f;

struct Geometry
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    dynamic_array<Vector3f> normals{kMemTempAlloc};
    dynamic_array<Vector2f> uv{kMemTempAlloc};
    dynamic_array<uint32_t> triangles{kMemTempAlloc};

    uint32_t Add(const Vector3f& position, const Vector3f& normal, const Vector2f& coordinate)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uv.push_back(coordinate);
        return uint32_t(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c)
    {
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
    // A flat triangle with its own three vertices.
    void FlatTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        const Vector3f normal = Normalize(Cross(b - a, c - a));
        Triangle(Add(a, normal, Vector2f(0, 0)), Add(b, normal, Vector2f(1, 0)), Add(c, normal, Vector2f(0.5f, 1)));
    }
};

// A grid of cells x cells quads of the given size, centred at centre,
// facing normal, with up along one edge.
void AddFace(Geometry& g, const Vector3f& centre, const Vector3f& normal, const Vector3f& up, float size, int cells)
{
    const Vector3f side = Cross(normal, up);
    const uint32_t first = uint32_t(g.positions.size());
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
        {
            const float u = float(x) / float(cells);
            const float v = float(y) / float(cells);
            g.Add(centre + side * ((u - 0.5f) * size) + up * ((v - 0.5f) * size), normal, Vector2f(u, v));
        }
    const uint32_t row = uint32_t(cells + 1);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            const uint32_t a = first + uint32_t(y) * row + uint32_t(x);
            g.Triangle(a, a + row, a + 1);
            g.Triangle(a + 1, a + row, a + row + 1);
        }
}

Geometry Cube()
{
    Geometry g;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * sign;
            AddFace(g, normal * 0.5f, normal, axes[(axis + 1) % 3], 1.0f, 1);
        }
    return g;
}

// Ten by ten units in the XZ plane, facing up.
Geometry GroundPlane()
{
    Geometry g;
    AddFace(g, Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 10.0f, 10);
    return g;
}

// One unit in the XY plane, facing the negative Z axis.
Geometry Quad()
{
    Geometry g;
    AddFace(g, Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0), 1.0f, 1);
    return g;
}

// A ring of vertices at height y, radius r, with normals from a function of
// the angle; answers the first index.
template<class NormalOf>
uint32_t Ring(Geometry& g, int segments, float y, float r, float v, NormalOf normalOf)
{
    const uint32_t first = uint32_t(g.positions.size());
    for (int s = 0; s <= segments; ++s)
    {
        const float u = float(s) / float(segments);
        const float angle = u * 2.0f * kPi;
        const Vector3f direction(std::cos(angle), 0.0f, std::sin(angle));
        g.Add(Vector3f(direction.x * r, y, direction.z * r), normalOf(direction), Vector2f(u, v));
    }
    return first;
}

void Band(Geometry& g, uint32_t lower, uint32_t upper, int segments)
{
    for (int s = 0; s < segments; ++s)
    {
        g.Triangle(lower + uint32_t(s), upper + uint32_t(s), lower + uint32_t(s) + 1);
        g.Triangle(lower + uint32_t(s) + 1, upper + uint32_t(s), upper + uint32_t(s) + 1);
    }
}

// Spherical rings from latitude from to to (radians from the south pole),
// radius r, centred at height centreY; v runs from vFrom to vTo.
void SphereRings(Geometry& g, int segments, int rings, float from, float to, float r, float centreY, float vFrom, float vTo)
{
    uint32_t previous = 0;
    for (int i = 0; i <= rings; ++i)
    {
        const float t = float(i) / float(rings);
        const float latitude = from + (to - from) * t;
        const float y = -std::cos(latitude);
        const float ringRadius = std::sin(latitude);
        const uint32_t ring = Ring(g, segments, centreY + y * r, ringRadius * r, vFrom + (vTo - vFrom) * t,
                                   [&](const Vector3f& d) { return Vector3f(d.x * ringRadius, y, d.z * ringRadius); });
        if (i > 0)
            Band(g, previous, ring, segments);
        previous = ring;
    }
}

Geometry UnitSphere()
{
    Geometry g;
    SphereRings(g, 24, 16, 0.0f, kPi, 0.5f, 0.0f, 0.0f, 1.0f);
    return g;
}

// A disc at height y facing up or down.
void Cap(Geometry& g, int segments, float y, float r, bool up)
{
    const Vector3f normal(0, up ? 1.0f : -1.0f, 0);
    const uint32_t centre = g.Add(Vector3f(0, y, 0), normal, Vector2f(0.5f, 0.5f));
    const uint32_t first = uint32_t(g.positions.size());
    for (int s = 0; s <= segments; ++s)
    {
        const float angle = float(s) / float(segments) * 2.0f * kPi;
        g.Add(Vector3f(std::cos(angle) * r, y, std::sin(angle) * r), normal,
              Vector2f(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)));
    }
    for (int s = 0; s < segments; ++s)
        if (up)
            g.Triangle(centre, first + uint32_t(s) + 1, first + uint32_t(s));
        else
            g.Triangle(centre, first + uint32_t(s), first + uint32_t(s) + 1);
}

// Radius 0.5, two units high.
Geometry Cylinder()
{
    Geometry g;
    const int segments = 24;
    auto outward = [](const Vector3f& d) { return d; };
    const uint32_t lower = Ring(g, segments, -1.0f, 0.5f, 0.0f, outward);
    const uint32_t upper = Ring(g, segments, 1.0f, 0.5f, 1.0f, outward);
    Band(g, lower, upper, segments);
    Cap(g, segments, 1.0f, 0.5f, true);
    Cap(g, segments, -1.0f, 0.5f, false);
    return g;
}

// Radius 0.5, two units high: a one-unit cylinder between two half spheres.
Geometry Capsule()
{
    Geometry g;
    SphereRings(g, 24, 8, 0.0f, kPi * 0.5f, 0.5f, -0.5f, 0.0f, 0.25f);
    SphereRings(g, 24, 8, kPi * 0.5f, kPi, 0.5f, 0.5f, 0.75f, 1.0f);
    auto outward = [](const Vector3f& d) { return d; };
    const uint32_t lower = Ring(g, 24, -0.5f, 0.5f, 0.25f, outward);
    const uint32_t upper = Ring(g, 24, 0.5f, 0.5f, 0.75f, outward);
    Band(g, lower, upper, 24);
    return g;
}

// The twelve corners of an icosahedron on the unit sphere and its twenty
// faces.
void IcosahedronCorners(std::vector<Vector3f>& corners, std::vector<std::array<uint32_t, 3>>& faces)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float raw[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const float* c : raw)
        corners.push_back(Normalize(Vector3f(c[0], c[1], c[2])));
    faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
             {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
}

// The light volumes are drawn scaled by a light's range, so each encloses
// the unit sphere: its faces lie at least one unit from the centre (the
// icosahedron's faces are 0.7947 of its corner radius from the centre, the
// finer sphere's 0.9822).
constexpr float kIcosahedronRadius = 1.0f / 0.7946f;
constexpr float kIcosphereRadius = 1.0f / 0.9822f;

Geometry Icosahedron()
{
    std::vector<Vector3f> corners;
    std::vector<std::array<uint32_t, 3>> faces;
    IcosahedronCorners(corners, faces);
    for (Vector3f& c : corners)
        c = c * kIcosahedronRadius;
    Geometry g;
    for (const std::array<uint32_t, 3>& f : faces)
        g.FlatTriangle(corners[f[0]], corners[f[1]], corners[f[2]]);
    return g;
}

// The icosahedron with each face cut into four, twice, smooth, enclosing
// the unit sphere.
Geometry Icosphere()
{
    std::vector<Vector3f> corners;
    std::vector<std::array<uint32_t, 3>> faces;
    IcosahedronCorners(corners, faces);
    for (int level = 0; level < 2; ++level)
    {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t b) {
            const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
            auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            corners.push_back(Normalize(corners[a] + corners[b]));
            middles[key] = uint32_t(corners.size() - 1);
            return uint32_t(corners.size() - 1);
        };
        std::vector<std::array<uint32_t, 3>> finer;
        for (const std::array<uint32_t, 3>& f : faces)
        {
            const uint32_t ab = middle(f[0], f[1]);
            const uint32_t bc = middle(f[1], f[2]);
            const uint32_t ca = middle(f[2], f[0]);
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces.swap(finer);
    }
    Geometry g;
    for (const Vector3f& c : corners)
    {
        const Vector3f n = Normalize(c);
        g.Add(c * kIcosphereRadius, n, Vector2f(0.5f + std::atan2(n.z, n.x) / (2.0f * kPi), 0.5f + std::asin(n.y) / kPi));
    }
    for (const std::array<uint32_t, 3>& f : faces)
        g.Triangle(f[0], f[1], f[2]);
    return g;
}

// A spot light's volume: the apex at the origin and a square base of two
// units at z = 1, so that scaling x and y by range / cot(angle / 2) and z by
// the range encloses the light's cone. Faces point outwards.
Geometry Pyramid()
{
    Geometry g;
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    for (int i = 0; i < 4; ++i)
        g.FlatTriangle(base[(i + 1) % 4], base[i], apex);
    g.FlatTriangle(base[0], base[1], base[2]);
    g.FlatTriangle(base[0], base[2], base[3]);
    return g;
}

Mesh* MakeMesh(const char* name, const Geometry& g)
{
    Mesh* mesh = static_cast<Mesh*>(ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->SetName(name);
    const dynamic_array<Vector2f> noUv(kMemTempAlloc);
    const dynamic_array<Vector4f> noTangents(kMemTempAlloc);
    const dynamic_array<ColorRGBA32> noColors(kMemTempAlloc);
    mesh->SetVertexArrays(g.positions, g.uv, noUv, noTangents, g.normals, noColors);
    mesh->SetTriangles(g.triangles.data(), uint32_t(g.triangles.size()), 0);
    mesh->RecalculateBounds();
    mesh->SetIsReadable(true);
    return mesh;
}
} // namespace

std::vector<std::pair<int64_t, Mesh*>> MakeBuiltinMeshes()
{
    const struct
    {
        int64_t localID;
        const char* name;
        Geometry (*build)();
    } kMeshes[] = {
        {10200, "Sphere.fbx", &UnitSphere},           {10202, "Cube.fbx", &Cube},
        {10203, "Cylinder.fbx", &Cylinder},       {10204, "Plane.fbx", &GroundPlane},
        {10205, "Capsule.fbx", &Capsule},         {10206, "New-Cylinder.fbx", &Cylinder},
        {10207, "New-Sphere.fbx", &UnitSphere},       {10208, "New-Capsule.fbx", &Capsule},
        {10209, "New-Plane.fbx", &GroundPlane},         {10210, "Quad.fbx", &Quad},
        {10211, "icosphere.fbx", &Icosphere},     {10212, "icosahedron.fbx", &Icosahedron},
        {10213, "pyramid.fbx", &Pyramid},
    };
    std::vector<std::pair<int64_t, Mesh*>> meshes;
    for (const auto& entry : kMeshes)
        meshes.emplace_back(entry.localID, MakeMesh(entry.name, entry.build()));
    return meshes;
}
