#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "core/memory/LabelledAllocator.h"
#include <functional>
#include <map>

class RenderTexture;

// What a light's shadow-map render produced for one camera render: the
// shadow-map texture, taken from the temporary-texture pool.
struct ShadowMapData
{
    RenderTexture* shadowMap = nullptr;
    // What the receivers sample it with: the world-to-shadow matrix of each
    // cascade, the split distances and spheres, and whether the texture is
    // the screen-space collection of the map.
    Matrix4x4f worldToShadow[4] = {};
    float splitDistances[5] = {};
    Vector4f splitSpheres[4] = {};
    int cascadeCount = 1;
    bool screenSpace = false;
};

// A camera's shadow maps already rendered in the current render, by light
// instance ID, so that every pass of the render reuses them. Emptied when the
// camera finishes rendering.
class ShadowMapCache
{
public:
    ShadowMapCache();

    // The stored data of a light (instance ID 0: none), or null.
    const ShadowMapData* Find(int lightInstanceID) const;
    // Stores a copy of the data under the light.
    void Insert(int lightInstanceID, const ShadowMapData& data);
    // Gives every stored shadow map back to the temporary-texture pool and
    // empties the cache.
    void ReleaseTempBufferMap();
    bool IsEmpty() const { return m_Entries.empty(); }
    size_t GetSize() const { return m_Entries.size(); }

private:
    typedef std::map<int, ShadowMapData, std::less<int>, LabelledAllocator<std::pair<const int, ShadowMapData>>> EntryMap;
    EntryMap m_Entries;
};
